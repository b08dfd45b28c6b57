// UTF-16 to UTF-8, the one encoder of the platform: for the registry file
// and for the texts a host hands to the desktop or the page.
#ifndef TIPSOGRAPH_PLATFORM_SRC_UTF8_H
#define TIPSOGRAPH_PLATFORM_SRC_UTF8_H

#include <windows.h>

#include <string>

namespace platform::text {

// Appends the code point c (at most 0x10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// A null-terminated UTF-16 text as UTF-8; unpaired surrogates become
// U+FFFD. Null gives "".
std::string Utf8(const WCHAR* text);

}  // namespace platform::text

#endif
