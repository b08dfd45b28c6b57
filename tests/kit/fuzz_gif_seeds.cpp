// Writes the seed corpus of the GIF fuzzer: the test fixtures' small GIFs,
// good ones and a few damaged ones, into the folder given.
#include <cstdio>
#include <string>

#include "kit_fixtures.h"

namespace {

// Encodes five small GIFs in memory and writes each to its own file in an existing folder,
// stopping at the first that fails. Write closes the file even after a short write, and counts a
// failed close as a failure because buffered bytes may reach the file only then.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_gif_seeds FOLDER\n");
    return 2;
  }
  using namespace kittest;
  const std::string dir = argv[1];
  // Thirteen rows give all four interlace passes something to write: 2, 2, 3 and 6 rows.
  GifPicture interlaced = PatternSpec(9, 13);
  interlaced.interlace = true;
  GifPicture offset = PatternSpec(3, 2);
  offset.screenWidth = 7;
  offset.screenHeight = 5;
  offset.left = 2;
  offset.top = 1;
  offset.localMap = true;
  offset.transparentIndex = 1;
  const std::vector<uint8_t> pattern = EncodeGif(PatternSpec(16, 16));
  std::vector<uint8_t> truncated(pattern.begin(), pattern.begin() + pattern.size() / 2);
  const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
      {"pattern.gif", pattern},          {"interlaced.gif", EncodeGif(interlaced)},
      {"offset.gif", EncodeGif(offset)}, {"font.gif", EncodeGif(MakeFontStrip(96, 4).picture)},
      {"truncated.gif", truncated},
  };
  for (const auto& [name, bytes] : seeds) {
    // EncodeGif returns no bytes when it fails, so an empty vector must not become a seed.
    if (bytes.empty() || !Write(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "fuzz_gif_seeds: cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
