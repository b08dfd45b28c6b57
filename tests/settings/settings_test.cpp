// The settings store on the real file-backed registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/Settings.h"
#include "support/temp_config.h"

namespace {

// Checks how ReadSetting and WriteSetting keep short texts as registry strings under a key named
// for the application. Most tests write a value and read it back through the same pair; two
// helpers go to the registry directly, one to see the stored type and size, the other to store
// data that WriteSetting would not produce. Buffers are filled beforehand, because a read that
// returns 0 has to leave them as they were.
constexpr char kApp[] = "Tipsograph";

class SettingsTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so each starts with a store of its own
  // and no key in it.
  testsupport::TempConfigHome home;

  // The stored value's type and size in bytes, straight from the registry.
  static bool StoredValue(const char16_t* name, DWORD* type, DWORD* size) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvel\\Tipsograph", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    // Without a data buffer the call reports only the type and the size in bytes.
    LONG status = RegQueryValueExW(key, name, nullptr, type, nullptr, size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }

  // Stores exactly the units given: size() leaves out the terminator, and each unit takes two
  // bytes.
  static void StoreRaw(const char16_t* name, const std::u16string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvel\\Tipsograph", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                             DWORD(data.size() * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(SettingsTest, FirstReadFindsNothingAndLeavesTheBuffer) {
  char buffer[kSettingBufferSize] = "untouched";
  EXPECT_EQ(ReadSetting("nbmoment", buffer, kApp), 0);
  EXPECT_STREQ(buffer, "untouched");
  HKEY key = nullptr;
  // A read must not create the key, so opening it afterwards still fails.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvel\\Tipsograph", 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

TEST_F(SettingsTest, WriteCreatesTheKeyAndReadsBack) {
  EXPECT_EQ(WriteSetting("weight", "70", kApp), 1);
  char buffer[kSettingBufferSize] = {};
  EXPECT_EQ(ReadSetting("weight", buffer, kApp), 1);
  EXPECT_STREQ(buffer, "70");
  EXPECT_NE(home.ReadRegistryFile().find("[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]"),
            std::string::npos);
}

TEST_F(SettingsTest, StoredSizeIsTheTextAndItsTerminator) {
  struct Case {
    const char* text;
    DWORD bytes;
  };
  // Each character and the terminator take two bytes: "735/20/1" is (8 + 1) x 2 = 18, and the
  // empty text still stores its terminator.
  const Case cases[] = {{"ab", 6}, {"", 2}, {"735/20/1", 18}};
  for (const Case& c : cases) {
    WriteSetting("value", c.text, kApp);
    DWORD type = 0, size = 0;
    ASSERT_TRUE(StoredValue(u"value", &type, &size)) << c.text;
    EXPECT_EQ(type, DWORD(REG_SZ)) << c.text;
    EXPECT_EQ(size, c.bytes) << c.text;
  }
}

TEST_F(SettingsTest, ReadsAtMost256BytesOfData) {
  // With the terminator, 127 characters make exactly 256 bytes and 128 make 258, one unit too
  // many.
  const std::string fits(127, 'x');
  const std::string tooLong(128, 'y');
  char buffer[kSettingBufferSize] = "before";

  WriteSetting("fits", fits.c_str(), kApp);
  EXPECT_EQ(ReadSetting("fits", buffer, kApp), 1);
  EXPECT_EQ(std::string(buffer), fits);

  // The read before this one succeeded and overwrote the buffer, so it needs a known text again.
  std::strcpy(buffer, "before");
  WriteSetting("long", tooLong.c_str(), kApp);
  EXPECT_EQ(ReadSetting("long", buffer, kApp), 0);
  EXPECT_STREQ(buffer, "before");
}

TEST_F(SettingsTest, DataWithoutTerminatorReadsAsTheWholeText) {
  StoreRaw(u"bare", u"12/3/1");
  StoreRaw(u"full", std::u16string(128, u'z'));  // 256 bytes, no terminator
  char buffer[kSettingBufferSize] = {};
  EXPECT_EQ(ReadSetting("bare", buffer, kApp), 1);
  EXPECT_STREQ(buffer, "12/3/1");
  // All 256 bytes are text here, so the buffer needs room for 128 characters and the terminator
  // that the read adds.
  EXPECT_EQ(ReadSetting("full", buffer, kApp), 1);
  EXPECT_EQ(std::string(buffer), std::string(128, 'z'));
}

TEST_F(SettingsTest, MissingNameUnderExistingKeyLeavesTheBuffer) {
  // Creates the key, so that the read fails on the name alone.
  WriteSetting("sex", "1", kApp);
  char buffer[kSettingBufferSize] = "kept";
  EXPECT_EQ(ReadSetting("weight", buffer, kApp), 0);
  EXPECT_STREQ(buffer, "kept");
}

// Names and texts beyond the store's limits are refused whole, never cut:
// a shortened name would address another value.
TEST_F(SettingsTest, OverlongNamesAndTextsAreRefused) {
  const std::string longName(256, 'n');
  const std::string longText(256, 't');
  const std::string longApp(240, 'a');  // the key path would pass 255 units
  const std::string app239(239, 'b');
  char buffer[kSettingBufferSize] = "kept";

  // The write returns 1 for a refused name too; only the read that follows shows that nothing was
  // stored.
  EXPECT_EQ(WriteSetting(longName.c_str(), "1", kApp), 1);
  EXPECT_EQ(ReadSetting(longName.c_str(), buffer, kApp), 0);
  EXPECT_EQ(WriteSetting("t", longText.c_str(), kApp), 1);
  EXPECT_EQ(ReadSetting("t", buffer, kApp), 0);
  EXPECT_EQ(WriteSetting("x", "1", longApp.c_str()), 1);
  EXPECT_EQ(ReadSetting("x", buffer, longApp.c_str()), 0);
  EXPECT_STREQ(buffer, "kept");

  // The longest application name that fits: the 16 units of "Software\Morvel\" and 239 more make
  // 255.
  EXPECT_EQ(WriteSetting("x", "fine", app239.c_str()), 1);
  EXPECT_EQ(ReadSetting("x", buffer, app239.c_str()), 1);
  EXPECT_STREQ(buffer, "fine");
}

}  // namespace
