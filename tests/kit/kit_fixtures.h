// Small fixtures for the kit's tests, all made in code: GIFs written with
// giflib's encoder, a font strip, resource modules that hold them, surfaces
// inside guarded memory, and pixel checks that say where they differ.
#ifndef TIPSOGRAPH_TESTS_KIT_KIT_FIXTURES_H
#define TIPSOGRAPH_TESTS_KIT_KIT_FIXTURES_H

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <platform/resources.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/gapikit.h"
#include "kit/kit_access.h"

namespace kittest {

struct Rgb {
  uint8_t r, g, b;
};

// A GIF of one image: indices into palette, rows top down. The screen may
// be larger than the image, which then stands at (left, top).
struct GifPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;      // padded to a power of two
  std::vector<uint8_t> indices;  // width * height
  bool interlace = false;
  int screenWidth = 0;  // 0: the image's size
  int screenHeight = 0;
  int left = 0;
  int top = 0;
  int transparentIndex = -1;  // written as a graphics control extension
  bool localMap = false;      // the palette as the image's own map
};

inline int WriteToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

inline std::vector<uint8_t> EncodeGif(const GifPicture& picture) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) return {};
  int colours = 2;
  while (colours < int(picture.palette.size())) colours *= 2;
  std::vector<GifColorType> entries(size_t(colours), GifColorType{0, 0, 0});
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    entries[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
  }
  ColorMapObject* map = GifMakeMapObject(colours, entries.data());
  EGifSetGifVersion(gif, true);
  const int sw = picture.screenWidth ? picture.screenWidth : picture.width;
  const int sh = picture.screenHeight ? picture.screenHeight : picture.height;
  bool ok = EGifPutScreenDesc(gif, sw, sh, 8, 0, picture.localMap ? nullptr : map) == GIF_OK;
  if (ok && picture.transparentIndex >= 0) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, picture.transparentIndex};
    GifByteType block[4];
    EGifGCBToExtension(&gcb, block);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height,
                              picture.interlace, picture.localMap ? map : nullptr) == GIF_OK;
  // Interlaced images are written in pass order.
  std::vector<int> rows;
  if (picture.interlace) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = start[pass]; y < picture.height; y += step[pass]) rows.push_back(y);
    }
  } else {
    for (int y = 0; y < picture.height; ++y) rows.push_back(y);
  }
  for (int y : rows) {
    if (!ok) break;
    auto* line = const_cast<GifPixelType*>(picture.indices.data() + size_t(y) * picture.width);
    ok = EGifPutLine(gif, line, picture.width) == GIF_OK;
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return ok ? out : std::vector<uint8_t>{};
}

// A width x height GIF of four colours in a pattern that shows rows and
// columns apart: index (x + 2 * y) % 4.
inline GifPicture PatternSpec(int width, int height) {
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.indices.push_back(uint8_t((x + 2 * y) % 4));
  }
  return picture;
}
constexpr uint16_t kPattern565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
inline uint16_t PatternAt(int x, int y) {
  return kPattern565[(x + 2 * y) % 4];
}

// A font strip in the program's manner: magenta ground; each cell marked
// in the top row by a run of white `run` pixels wide, one magenta column
// between cells; white glyph pixels below. The separating columns carry
// white pixels too, which no text may ever show.
struct FontStrip {
  GifPicture picture;
  int run = 0;
};
constexpr int kStripHeight = 15;
// Glyph pixel of the cell for code c at cell column x, row y (1..14).
inline bool StripGlyphLit(int code, int x, int y) {
  return y >= 4 && ((x * 7 + y * 3 + code) % 5 == 0);
}
inline FontStrip MakeFontStrip(int cells, int run) {
  FontStrip f;
  f.run = run;
  GifPicture& s = f.picture;
  s.width = cells * (run + 1);
  s.height = kStripHeight;
  s.palette = {{255, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  s.indices.assign(size_t(s.width) * s.height, 0);
  for (int c = 0; c < cells; ++c) {
    const int left = c * (run + 1);
    for (int x = 0; x < run; ++x) s.indices[size_t(left + x)] = 1;
    for (int y = 1; y < kStripHeight; ++y) {
      s.indices[size_t(y) * s.width + left + run] = 1;  // between the cells
      if (c == 0) continue;                             // the space stays blank
      for (int x = 0; x < run; ++x) {
        if (StripGlyphLit(32 + c, x, y)) s.indices[size_t(y) * s.width + left + x] = 1;
      }
    }
  }
  return f;
}

// Resources for CreateSurface: each GIF as type "GIF" under its id.
class Resources {
 public:
  void Add(uint16_t id, std::vector<uint8_t> bytes) {
    blobs_.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    const auto& b = *blobs_.back();
    entries_.push_back({0, u"GIF", id, nullptr, b.data(), uint32_t(b.size())});
    module_ = {entries_.data(), entries_.size()};
  }
  HINSTANCE Instance() { return platform::InstanceOf(module_); }

 private:
  std::vector<std::unique_ptr<std::vector<uint8_t>>> blobs_;
  std::vector<platform::ResourceEntry> entries_;
  platform::ResourceModule module_{nullptr, 0};
};

// Memory layouts a surface can have: the plain one, and the three turns.
enum class Layout { Plain, Quarter, Half, ThreeQuarter };
inline const char* Name(Layout l) {
  switch (l) {
    case Layout::Plain:
      return "plain";
    case Layout::Quarter:
      return "quarter";
    case Layout::Half:
      return "half";
    case Layout::ThreeQuarter:
      return "three-quarter";
  }
  return "?";
}
constexpr Layout kLayouts[] = {Layout::Plain, Layout::Quarter, Layout::Half, Layout::ThreeQuarter};

// A w x h surface in the middle of a larger block filled with a canary,
// laid out in memory as `layout` says.
class GuardedSurface {
 public:
  static constexpr uint16_t kCanary = 0xA5C3;
  static constexpr size_t kGuard = 4096;

  GuardedSurface(int w, int h, Layout layout) : w_(w), h_(h) {
    memory_.assign(kGuard * 2 + size_t(w) * h, kCanary);
    uint16_t* block = memory_.data() + kGuard;
    for (size_t i = 0; i < size_t(w) * h; ++i) block[i] = 0;
    const LONG px = 2;
    switch (layout) {
      case Layout::Plain:  // rows of w
        Attach(block, px, LONG(w) * px);
        break;
      case Layout::Quarter:  // columns of h, bottom to top, left to right
        Attach(block + (h - 1), LONG(h) * px, -px);
        break;
      case Layout::Half:  // rows of w, from the end backwards
        Attach(block + size_t(w) * h - 1, -px, -LONG(w) * px);
        break;
      case Layout::ThreeQuarter:  // columns of h, top to bottom, right to left
        Attach(block + size_t(w - 1) * h, -LONG(h) * px, px);
        break;
    }
  }
  CGapiSurface& surface() { return surface_; }
  // The block outside the surface is as it was.
  bool CanaryIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (memory_[i] != kCanary || memory_[memory_.size() - 1 - i] != kCanary) return false;
    }
    return true;
  }
  uint16_t At(int x, int y) { return *KitAccess::ViewOf(surface_).At(x, y); }
  void Set(int x, int y, uint16_t p) { *KitAccess::ViewOf(surface_).At(x, y) = p; }

 private:
  // The surface shows memory it does not own, in any layout.
  void Attach(uint16_t* origin, LONG xp, LONG yp) {
    kit::ResetSurface(surface_);
    kit::AttachMemory(surface_, origin, DWORD(w_), DWORD(h_), xp, yp);
  }
  int w_, h_;
  std::vector<uint16_t> memory_;
  CGapiSurface surface_;
};

inline uint16_t PixelOf(CGapiSurface& s, int x, int y) {
  return *KitAccess::ViewOf(s).At(x, y);
}

// Compares a surface with an expected picture and names the first pixel
// that differs.
template <typename Expected>
::testing::AssertionResult PixelsAre(CGapiSurface& s, Expected expected) {
  const kit::View v = KitAccess::ViewOf(s);
  int bad = 0;
  std::ostringstream first;
  for (int y = 0; y < v.h; ++y) {
    for (int x = 0; x < v.w; ++x) {
      uint16_t want = expected(x, y), got = *v.At(x, y);
      if (want != got && bad++ == 0) {
        first << "first bad pixel (" << x << ", " << y << "): expected 0x" << std::hex << want
              << ", got 0x" << got << std::dec;
      }
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " pixels differ; " << first.str();
}

}  // namespace kittest

#endif
