// Wide text to single bytes as the device converts it: a unit in the
// single-byte range is that byte, anything else '?' (a surrogate pair one
// '?'), and the text goes on to its end. A desktop runtime's own
// conversion stops at such a character instead and leaves the text
// unterminated. Header only, for both the Linux stand-in (UTF-16 in
// char16_t) and the Windows header set (UTF-16 in wchar_t).
#ifndef TIPSOGRAPH_PLATFORM_DEVICE_WCSTOMBS_H
#define TIPSOGRAPH_PLATFORM_DEVICE_WCSTOMBS_H

#include <cstddef>

namespace platform::text {

// As wcstombs: at most max bytes into dst, terminated when room is left;
// with dst null, the length it would have. (size_t)-1 for a null src.
template <typename Unit>
size_t DeviceWcstombs(char* dst, const Unit* src, size_t max) {
  if (src == nullptr) return static_cast<size_t>(-1);
  size_t written = 0;
  for (size_t i = 0; dst == nullptr || written < max; ++i) {
    const Unit unit = src[i];
    if (unit == 0) {
      if (dst != nullptr) dst[written] = 0;
      break;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
    if (dst != nullptr) dst[written] = unit <= 0xFF ? static_cast<char>(unit) : '?';
    ++written;
  }
  return written;
}

}  // namespace platform::text

#endif
