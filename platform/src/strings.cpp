// The wide-string routines of the device's runtime, for WCHAR (UTF-16).
// They are overloads beside the C library's wchar_t functions: a WCHAR
// argument only ever matches these.
#include <windows.h>

#include <platform/device_wcstombs.h>

#include <climits>
#include <cstdint>

namespace {

// Output into a caller's buffer that never writes past count - 1 units and
// notes when something did not fit.
class Sink {
 public:
  Sink(WCHAR* buffer, size_t count) : buffer_(buffer), limit_(count - 1) {}

  bool Full() const { return cut_; }

  void Put(WCHAR unit) {
    if (cut_) return;
    if (used_ == limit_) {
      cut_ = true;
      return;
    }
    buffer_[used_++] = unit;
  }

  // n units at once when they all fit; else unit by unit, as Put.
  void Write(const WCHAR* units, size_t n) {
    if (!cut_ && limit_ - used_ >= n) {
      for (size_t i = 0; i < n; ++i) buffer_[used_ + i] = units[i];
      used_ += n;
      return;
    }
    for (size_t i = 0; i < n && !cut_; ++i) Put(units[i]);
  }

  // Room for n units written in place, or nullptr where they do not all
  // fit (then nothing is taken).
  WCHAR* Take(size_t n) {
    if (cut_ || limit_ - used_ < n) return nullptr;
    WCHAR* at = buffer_ + used_;
    used_ += n;
    return at;
  }

  void Repeat(WCHAR unit, size_t n) {
    for (size_t i = 0; i < n && !cut_; ++i) Put(unit);
  }

  // Terminates; a cut never leaves half of a surrogate pair behind.
  int Finish() {
    if (cut_ && used_ > 0 && buffer_[used_ - 1] >= 0xD800 && buffer_[used_ - 1] <= 0xDBFF) --used_;
    buffer_[used_] = 0;
    return cut_ ? -1 : static_cast<int>(used_);
  }

 private:
  WCHAR* buffer_;
  size_t limit_;
  size_t used_ = 0;
  bool cut_ = false;
};

struct Conversion {
  bool left = false;
  bool zero = false;
  size_t width = 0;
  bool hasPrecision = false;
  size_t precision = 0;
};

// Reads a run of decimal digits, saturating far above any buffer size.
size_t ReadNumber(const WCHAR*& p) {
  size_t n = 0;
  while (*p >= u'0' && *p <= u'9') {
    if (n < (size_t{1} << 30)) n = n * 10 + static_cast<size_t>(*p - u'0');
    ++p;
  }
  return n;
}

void PutPadded(Sink& out, const Conversion& conversion, const WCHAR* body, size_t length,
               WCHAR fill) {
  size_t pad = conversion.width > length ? conversion.width - length : 0;
  if (!conversion.left) out.Repeat(fill, pad);
  for (size_t i = 0; i < length; ++i) out.Put(body[i]);
  if (conversion.left) out.Repeat(u' ', pad);
}

void PutInteger(Sink& out, const Conversion& conversion, bool negative, uint32_t magnitude,
                unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  WCHAR reversed[16];
  size_t count = 0;
  // "%.0d" of zero prints no digits at all.
  if (!(conversion.hasPrecision && conversion.precision == 0 && magnitude == 0)) {
    do {
      reversed[count++] = static_cast<WCHAR>(digits[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);
  }
  size_t minimum = conversion.hasPrecision ? conversion.precision : 1;
  size_t zeros = minimum > count ? minimum - count : 0;
  size_t length = (negative ? 1 : 0) + zeros + count;
  size_t pad = conversion.width > length ? conversion.width - length : 0;
  // The '0' flag pads between the sign and the digits, unless a precision
  // or '-' is given.
  bool zeroPad = conversion.zero && !conversion.left && !conversion.hasPrecision;
  if (!conversion.left && !zeroPad) out.Repeat(u' ', pad);
  if (negative) out.Put(u'-');
  if (zeroPad) out.Repeat(u'0', pad);
  out.Repeat(u'0', zeros);
  while (count > 0) out.Put(reversed[--count]);
  if (conversion.left) out.Repeat(u' ', pad);
}

// "%d", and "%02d" when twoDigits: the conversions of clock times and
// counts, written without parsing a conversion. The same text as
// PutInteger gives for them.
void PutDecimal(Sink& out, int value, bool twoDigits) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  size_t digits = 1;
  for (uint32_t rest = magnitude; rest >= 10; rest /= 10) ++digits;
  // A sign takes the place of the padding zero.
  const bool lead = value < 0 || (twoDigits && digits < 2);
  const size_t n = digits + (lead ? 1 : 0);
  WCHAR* at = out.Take(n);
  if (at == nullptr) {
    // What fits of it, unit by unit.
    WCHAR text[12];
    WCHAR* const end = text + n;
    for (WCHAR* p = end; p != text + (lead ? 1 : 0); magnitude /= 10) {
      *--p = static_cast<WCHAR>(u'0' + magnitude % 10);
    }
    if (lead) text[0] = value < 0 ? u'-' : u'0';
    out.Write(text, n);
    return;
  }
  // Written in place from the last digit back: a few units, no copy.
  for (WCHAR* p = at + n; p != at + (lead ? 1 : 0); magnitude /= 10) {
    *--p = static_cast<WCHAR>(u'0' + magnitude % 10);
  }
  if (lead) at[0] = value < 0 ? u'-' : u'0';
}

}  // namespace

size_t wcslen(const WCHAR* s) {
  if (s == nullptr) return 0;
  const WCHAR* p = s;
  while (*p != 0) ++p;
  return static_cast<size_t>(p - s);
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
  static const WCHAR kEmpty[1] = {0};
  if (a == nullptr) a = kEmpty;
  if (b == nullptr) b = kEmpty;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (dst == nullptr || max <= 0) return nullptr;
  int i = 0;
  if (src != nullptr) {
    for (; i < max - 1 && src[i] != 0; ++i) dst[i] = src[i];
  }
  dst[i] = 0;
  return dst;
}

int vswprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args) {
  if (buffer == nullptr || count == 0) return -1;
  Sink out(buffer, count);
  if (format == nullptr) return out.Finish();

  for (const WCHAR* p = format; *p != 0 && !out.Full();) {
    if (*p != u'%') {
      out.Put(*p++);
      continue;
    }
    if (p[1] == u'd') {
      PutDecimal(out, va_arg(args, int), false);
      p += 2;
      continue;
    }
    if (p[1] == u'0' && p[2] == u'2' && p[3] == u'd') {
      PutDecimal(out, va_arg(args, int), true);
      p += 4;
      continue;
    }
    const WCHAR* start = p++;
    Conversion conversion;
    for (;; ++p) {
      if (*p == u'-') {
        conversion.left = true;
      } else if (*p == u'0') {
        conversion.zero = true;
      } else {
        break;
      }
    }
    conversion.width = ReadNumber(p);
    if (*p == u'.') {
      ++p;
      conversion.hasPrecision = true;
      conversion.precision = ReadNumber(p);
    }
    // LONG is 32 bits, as an int: the size prefix changes nothing.
    while (*p == u'l') ++p;

    switch (*p) {
      case u'd':
      case u'i': {
        int value = va_arg(args, int);
        uint32_t magnitude =
            value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        PutInteger(out, conversion, value < 0, magnitude, 10, false);
        break;
      }
      case u'u':
        PutInteger(out, conversion, false, va_arg(args, unsigned int), 10, false);
        break;
      case u'x':
      case u'X':
        PutInteger(out, conversion, false, va_arg(args, unsigned int), 16, *p == u'X');
        break;
      case u'c': {
        WCHAR unit = static_cast<WCHAR>(va_arg(args, int));
        PutPadded(out, conversion, &unit, 1, u' ');
        break;
      }
      case u's': {
        static const WCHAR kNull[] = u"(null)";
        const WCHAR* text = va_arg(args, const WCHAR*);
        if (text == nullptr) text = kNull;
        // With a precision the text need not be terminated within it.
        size_t length = 0;
        size_t limit = conversion.hasPrecision ? conversion.precision : SIZE_MAX;
        while (length < limit && text[length] != 0) ++length;
        PutPadded(out, conversion, text, length, u' ');
        break;
      }
      case u'%':
        out.Put(u'%');
        break;
      default:
        // Not a conversion we know: the text stays as written and no
        // argument is taken.
        for (const WCHAR* q = start; q < p; ++q) out.Put(*q);
        continue;
    }
    ++p;
  }
  return out.Finish();
}

int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int result = vswprintf(buffer, count, format, args);
  va_end(args);
  return result;
}

size_t mbstowcs(WCHAR* dst, const char* src, size_t max) {
  if (src == nullptr) return static_cast<size_t>(-1);
  size_t n = 0;
  if (dst == nullptr) {
    while (src[n] != 0) ++n;
    return n;
  }
  for (; n < max; ++n) {
    unsigned char byte = static_cast<unsigned char>(src[n]);
    dst[n] = byte;
    if (byte == 0) break;
  }
  return n;
}

size_t wcstombs(char* dst, const WCHAR* src, size_t max) {
  return platform::text::DeviceWcstombs(dst, src, max);
}
