// The wide-string routines for WCHAR.
#include <windows.h>

#include <climits>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Formatted {
  std::u16string text;
  int result;
};

// Formats into a buffer of count units followed by guard units, and checks
// that nothing beyond count was touched.
Formatted Format(size_t count, const WCHAR* format, ...) {
  WCHAR buffer[128];
  for (WCHAR& unit : buffer) unit = u'#';
  va_list args;
  va_start(args, format);
  int result = vswprintf(buffer, count, format, args);
  va_end(args);
  for (size_t i = count; i < 128; ++i)
    EXPECT_EQ(buffer[i], u'#') << "written past the buffer at " << i;
  return {count == 0 ? u"" : std::u16string(buffer), result};
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
  return out;
}

TEST(WideFormat, ConversionsAndFlags) {
  struct Case {
    Formatted got;
    std::u16string want;
  };
  const WCHAR kAbc[] = u"abc";
  const Case cases[] = {
      // The program's own formats.
      {Format(64, u"%d", 42), u"42"},
      {Format(64, u"%d/%d/%d", 7, 3, 2024), u"7/3/2024"},
      {Format(64, u"%d:%02d", 9, 5), u"9:05"},
      {Format(64, u"%d:%02d", 23, 45), u"23:45"},
      {Format(64, u"%d:%02d: %d g", 12, 0, 14), u"12:00: 14 g"},
      {Format(64, u"%d g.", 10), u"10 g."},
      {Format(64, u"%d kg", 75), u"75 kg"},
      {Format(64, u"%d.%d", 0, 5), u"0.5"},
      {Format(64, u"Error code=0x%x.", E_FAIL), u"Error code=0x80004005."},
      // Signs and the widest values.
      {Format(64, u"%d", -7), u"-7"},
      {Format(64, u"%d", INT_MIN), u"-2147483648"},
      {Format(64, u"%i", INT_MAX), u"2147483647"},
      {Format(64, u"%u", 4294967295u), u"4294967295"},
      {Format(64, u"%d:%02d", -1, -5), u"-1:-5"},
      {Format(64, u"%X|%x", 0xABCDEFu, 0u), u"ABCDEF|0"},
      // Width, flags and precision.
      {Format(64, u"[%5d]", 42), u"[   42]"},
      {Format(64, u"[%-5d]", 42), u"[42   ]"},
      {Format(64, u"[%05d]", -42), u"[-0042]"},
      {Format(64, u"[%-05d]", 42), u"[42   ]"},
      {Format(64, u"[%.3d]", 7), u"[007]"},
      {Format(64, u"[%06.3d]", -7), u"[  -007]"},
      {Format(64, u"[%.0d]", 0), u"[]"},
      {Format(64, u"[%08x]", 0xBEEFu), u"[0000beef]"},
      {Format(64, u"[%c%3c%-3c]", u'A', u'B', u'C'), u"[A  BC  ]"},
      {Format(64, u"[%s|%5s|%-5s|%.2s]", kAbc, kAbc, kAbc, kAbc), u"[abc|  abc|abc  |ab]"},
      {Format(64, u"[%s]", static_cast<const WCHAR*>(nullptr)), u"[(null)]"},
      {Format(64, u"%ld %lu %lx", LONG{-3}, DWORD{3}, DWORD{255}), u"-3 3 ff"},
      {Format(64, u"100%% %d", 1), u"100% 1"},
      // Unknown conversions stay as written and take no argument.
      {Format(64, u"%q %d", 5), u"%q 5"},
      {Format(64, u"100%"), u"100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(c.got.text), Narrow(c.want));
    EXPECT_EQ(c.got.result, static_cast<int>(c.want.size())) << Narrow(c.want);
  }
}

TEST(WideFormat, CutsToTheBufferAndSaysSo) {
  struct Case {
    Formatted got;
    std::u16string want;
    int result;
  };
  const WCHAR kSmiley[] = u"b\U0001F600";
  const Case cases[] = {
      {Format(6, u"%d", 12345), u"12345", 5},  // exactly fits with its null
      {Format(5, u"%d", 12345), u"1234", -1},
      {Format(4, u"%d:%02d", 12, 5), u"12:", -1},
      {Format(3, u"%-6d", 1), u"1 ", -1},
      {Format(1, u"%d", 1), u"", -1},
      {Format(1, u""), u"", 0},
      // A cut never leaves half of a surrogate pair.
      {Format(4, u"a%s", kSmiley), u"ab", -1},
      {Format(5, u"a%s", kSmiley), u"ab\U0001F600", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.text, c.want) << Narrow(c.want);
    EXPECT_EQ(c.got.result, c.result) << Narrow(c.want);
  }
  WCHAR untouched[2] = {u'#', u'#'};
  EXPECT_EQ(swprintf(untouched, 0, u"%d", 1), -1);
  EXPECT_EQ(untouched[0], u'#');
}

// "%d" and "%02d" have a path of their own; "%1d" and "%002d" mean the same
// and take the general one. Both give the same text and result for any
// value, in any buffer, cut or not.
TEST(WideFormat, DecimalShortcutsMatchTheGeneralConversion) {
  std::vector<int> values = {INT_MIN, INT_MIN + 1, -100, -10, -9,   -1,          0,      1,
                             9,       10,          99,   100, 1439, INT_MAX - 1, INT_MAX};
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) values.push_back(int(random()));
  for (int value : values) {
    for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(12), size_t(40)}) {
      SCOPED_TRACE(::testing::Message() << value << " in " << count);
      const Formatted fast = Format(count, u"%d:%02d g", value, value);
      const Formatted general = Format(count, u"%1d:%002d g", value, value);
      EXPECT_EQ(fast.text, general.text);
      EXPECT_EQ(fast.result, general.result);
    }
  }
  EXPECT_EQ(Format(40, u"%02d|%02d|%d", 5, -5, -7).text, u"05|-5|-7");
}

TEST(WideStrings, LengthCompareCopy) {
  EXPECT_EQ(wcslen(u""), 0u);
  EXPECT_EQ(wcslen(u"Tipsograph"), 10u);
  EXPECT_EQ(wcscmp(u"abc", u"abc"), 0);
  EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
  EXPECT_GT(wcscmp(u"abd", u"abc"), 0);
  // Units compare unsigned: a character above 0x7FFF sorts after ASCII.
  EXPECT_GT(wcscmp(u"\uFFFF", u"a"), 0);

  WCHAR buffer[8];
  EXPECT_EQ(lstrcpynW(buffer, u"Tipsograph", 5), buffer);
  EXPECT_EQ(std::u16string(buffer), u"Tips");
  lstrcpynW(buffer, u"ab", 8);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  lstrcpynW(buffer, u"xyz", 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(lstrcpynW(buffer, u"xyz", 0), nullptr);

  // The C library's wchar_t routines are still there beside ours.
  EXPECT_EQ(::wcslen(L"ab"), 2u);
  wchar_t narrowWide[8];
  EXPECT_EQ(::swprintf(narrowWide, 8, L"%d", 12), 2);
}

TEST(WideStrings, SingleByteConversions) {
  WCHAR wide[8];
  for (WCHAR& unit : wide) unit = u'#';
  EXPECT_EQ(mbstowcs(wide, "a\xE9\xFF", 8), 3u);
  EXPECT_EQ(std::u16string(wide), u"a\u00E9\u00FF");

  // At most max units; the null is written only when it fits.
  for (WCHAR& unit : wide) unit = u'#';
  EXPECT_EQ(mbstowcs(wide, "abcdef", 3), 3u);
  EXPECT_EQ(std::u16string(wide, 4), u"abc#");
  EXPECT_EQ(mbstowcs(wide, "abc", 4), 3u);
  EXPECT_EQ(wide[3], 0);
  EXPECT_EQ(mbstowcs(nullptr, "abcdef", 0), 6u);

  char narrow[8];
  for (char& byte : narrow) byte = '#';
  const WCHAR kMixed[] = u"a\u00E9\u20AC\U0001F600z";
  EXPECT_EQ(wcstombs(narrow, kMixed, 8), 5u);
  EXPECT_EQ(std::string(narrow), "a\xE9??z");  // a pair is one character
  for (char& byte : narrow) byte = '#';
  EXPECT_EQ(wcstombs(narrow, u"abcdef", 2), 2u);
  EXPECT_EQ(std::string(narrow, 3), "ab#");
  EXPECT_EQ(wcstombs(nullptr, kMixed, 0), 5u);

  // Every byte survives the way there and back.
  char all[256];
  for (int i = 1; i < 256; ++i) all[i - 1] = static_cast<char>(i);
  all[255] = 0;
  WCHAR wideAll[256];
  char back[256];
  ASSERT_EQ(mbstowcs(wideAll, all, 256), 255u);
  ASSERT_EQ(wcstombs(back, wideAll, 256), 255u);
  EXPECT_EQ(std::string(back), std::string(all));
}

}  // namespace
