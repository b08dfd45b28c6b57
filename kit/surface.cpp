// Surfaces: memory, images from resources, the colour key and direct
// access to the pixels.
#include "frame/gapikit.h"
#include "kit/gif_loader.h"
#include "kit/kit_access.h"

#include <algorithm>

CGapiSurface::CGapiSurface() = default;

CGapiSurface::~CGapiSurface() {
  Reset();
}

void CGapiSurface::Reset() {
  if (display_ != nullptr) display_->Unbind(this);
  display_ = nullptr;
  storage_.clear();
  storage_.shrink_to_fit();
  origin_ = nullptr;
  width_ = height_ = 0;
  xPitch_ = yPitch_ = 0;
  hasKey_ = false;
  key_ = 0;
  keyPresent_ = false;
  Touched();
  locked_ = false;
}

// Pitches must be whole pixels; anything else leaves the surface empty.
void CGapiSurface::AttachMemory(uint16_t* origin, DWORD width, DWORD height, LONG xPitch,
                                LONG yPitch) {
  if (origin == nullptr || width == 0 || height == 0 || width > kit::kMaxSide ||
      height > kit::kMaxSide || xPitch % 2 != 0 || yPitch % 2 != 0 || xPitch == 0 || yPitch == 0) {
    return;
  }
  origin_ = origin;
  width_ = width;
  height_ = height;
  xPitch_ = xPitch;
  yPitch_ = yPitch;
  Touched();
}

HRESULT CGapiSurface::CreateSurface(DWORD width, DWORD height) {
  if (locked_) return GDERR_LOCKED;
  Reset();
  if (width == 0 || height == 0 || width > kit::kMaxSide || height > kit::kMaxSide ||
      int64_t(width) * height > kit::kMaxPixels) {
    return GDERR_INVALIDPARAMS;
  }
  storage_.assign(size_t(width) * height, 0);
  AttachMemory(storage_.data(), width, height, 2, LONG(width * 2));
  return S_OK;
}

HRESULT CGapiSurface::CreateSurface(HINSTANCE instance, DWORD resourceId, LPCWSTR resourceType) {
  if (locked_) return GDERR_LOCKED;
  Reset();
  if (resourceType == nullptr || resourceId > 0xFFFF) return GDERR_INVALIDPARAMS;
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(resourceId), resourceType);
  if (found == nullptr) return GDERR_NORESOURCE;
  HGLOBAL loaded = LoadResource(instance, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(instance, found);
  if (bytes == nullptr) return GDERR_NORESOURCE;

  kit::DecodedImage image;
  HRESULT r = kit::DecodeGif(static_cast<const uint8_t*>(bytes), size, &image);
  if (FAILED(r)) return r;
  storage_ = std::move(image.pixels);
  AttachMemory(storage_.data(), DWORD(image.width), DWORD(image.height), 2, LONG(image.width * 2));
  return S_OK;
}

HRESULT CGapiSurface::SetColorKey(COLORREF key) {
  hasKey_ = true;
  key_ = kit::To565(key);
  Touched();
  ScanForKey();
  return S_OK;
}

void CGapiSurface::ScanForKey() {
  keyPresent_ = false;
  keyKnown_ = true;
  if (!hasKey_) return;
  const kit::View v = KitAccess::ViewOf(*this);
  if (v.Empty()) return;
  for (int32_t y = 0; y < v.h && !keyPresent_; ++y) {
    const uint16_t* p = v.At(0, y);
    for (int32_t n = v.w; n > 0; --n, p += v.xs) {
      if (*p == key_) {
        keyPresent_ = true;
        break;
      }
    }
  }
}

bool CGapiSurface::NeedsKeyTest() {
  if (!hasKey_) return false;
  if (!keyKnown_) ScanForKey();
  return keyPresent_;
}

HRESULT CGapiSurface::GetBuffer(GDBUFFERDESC* desc) {
  if (desc == nullptr) return GDERR_INVALIDPARAMS;
  if (locked_) return GDERR_LOCKED;
  if (origin_ == nullptr) return GDERR_NOSURFACE;
  desc->dwWidth = width_;
  desc->dwHeight = height_;
  desc->lXPitch = xPitch_;
  desc->lYPitch = yPitch_;
  desc->pBuffer = origin_;
  desc->dwPixelFormat = 565;
  locked_ = true;
  return S_OK;
}

HRESULT CGapiSurface::ReleaseBuffer() {
  if (!locked_) return GDERR_INVALIDPARAMS;
  locked_ = false;
  Touched();
  return S_OK;
}

DWORD CGapiSurface::GetWidth() const {
  return width_;
}
DWORD CGapiSurface::GetHeight() const {
  return height_;
}
