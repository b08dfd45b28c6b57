// The frame object on its own: construction, the error text and the
// requests.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "scripted_app.h"

namespace {

using frametest::Narrow;
using frametest::ScriptedApp;
using frametest::TestConfig;

TEST(FrameAppTest, FreshObject) {
  FrameConfig config = TestConfig(u"Tipsograph");
  ScriptedApp app(config);
  EXPECT_EQ(app.hwnd, nullptr);
  EXPECT_EQ(app.active, 1);
  EXPECT_EQ(app.modeChangePending, 0);
  EXPECT_EQ(app.minimizePending, 0);
  EXPECT_EQ(app.framesToSkip, 0u);
  EXPECT_EQ(app.threadHandle, nullptr);
  EXPECT_EQ(app.quitRequested, 0);
  EXPECT_EQ(app.suspendPending, 0);
  ASSERT_NE(app.threadDoneEvent, nullptr);
  ASSERT_NE(app.suspendedEvent, nullptr);
  // A zero timeout only polls: WAIT_TIMEOUT means the event exists but is not signalled yet.
  EXPECT_EQ(WaitForSingleObject(app.threadDoneEvent, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(app.suspendedEvent, 0), WAIT_TIMEOUT);
  EXPECT_EQ(app.errorText[0], 0);
  EXPECT_EQ(Narrow(app.windowClassName), "Tipsograph WndCls");
  EXPECT_EQ(app.config.framesPerSecond, 100u);
  EXPECT_EQ(app.config.instance, config.instance);
}

// The class name is the application name plus the seven characters of " WndCls". 252 + 7 = 259
// still fits, while 253 would need one more, and the class name is then left empty rather than
// cut.
TEST(FrameAppTest, ClassNameNeedsAnAppNameThatFits) {
  struct Case {
    std::u16string name;
    bool composed;
  };
  const Case cases[] = {{std::u16string(252, u'a'), true}, {std::u16string(253, u'a'), false}};
  for (const Case& c : cases) {
    FrameConfig config = TestConfig(c.name.c_str());
    ScriptedApp app(config);
    EXPECT_EQ(app.windowClassName[0] != 0, c.composed) << c.name.size();
    if (c.composed) {
      EXPECT_EQ(wcslen(app.windowClassName), 259u);
    }
  }
  // With no name at all, construction still succeeds with an empty class name; it is Run that
  // later refuses the configuration.
  FrameConfig config = TestConfig();
  config.appName = nullptr;
  ScriptedApp unnamed(config);
  EXPECT_EQ(unnamed.windowClassName[0], 0);
}

// A nonzero code normally adds a second line in unpadded hex, so 8 becomes 0x8; code 0 adds none.
// Two kit codes bring their own message and drop the caller's text. The rows with a null text
// return E_FAIL, yet still record a message.
TEST(FrameAppTest, SetErrorComposesTheText) {
  struct Case {
    const char16_t* text;
    HRESULT code;
    const char* expected;
    HRESULT result;
  };
  const Case cases[] = {
      {nullptr, 5, "Invalid error code description.", E_FAIL},
      {nullptr, 0, "Invalid error code description.", E_FAIL},
      {u"dropped", HRESULT(0xC8660120),
       "This application requires a 16-bit Pocket PC or Smartphone.", 0},
      {u"dropped", HRESULT(0xC8660130),
       "Missing or incorrect file: \"gx.dll\". Please copy this file to the \\windows folder on "
       "this device.",
       0},
      {u"Could not open display.", E_FAIL, "Could not open display.\nError code=0x80004005.", 0},
      {u"Invalid configuration.", 0, "Invalid configuration.", 0},
      {u"Something.", 8, "Something.\nError code=0x8.", 0},
      {u"", 0x10, "\nError code=0x10.", 0},
  };
  for (const Case& c : cases) {
    ScriptedApp app(TestConfig());
    EXPECT_EQ(app.SetError(c.text, c.code), c.result) << c.expected;
    EXPECT_EQ(Narrow(app.errorText), c.expected);
  }
}

TEST(FrameAppTest, SetErrorReplacesAndCutsToKeepTheCodeLine) {
  ScriptedApp app(TestConfig());
  app.SetError(u"first", 1);
  app.SetError(u"second", 0);
  EXPECT_EQ(Narrow(app.errorText), "second");

  std::u16string longText(400, u'x');
  app.SetError(longText.c_str(), E_FAIL);
  std::string text = Narrow(app.errorText);
  // The cut falls on the caller's text, not on the code line: 236 x's and the 23 characters of
  // that line make 259.
  EXPECT_EQ(text.size(), 259u);
  EXPECT_EQ(text.substr(text.size() - 23), "\nError code=0x80004005.");

  app.SetError(longText.c_str(), 0);
  EXPECT_EQ(Narrow(app.errorText), std::string(259, 'x'));
}

// No run is started, so nothing consumes the flags and the stored values can be read back.
TEST(FrameAppTest, RequestsOnlyStore) {
  ScriptedApp app(TestConfig());
  EXPECT_EQ(app.RequestQuit(), 0);
  EXPECT_EQ(app.quitRequested, 1);
  EXPECT_EQ(app.RequestMinimize(), 0);
  EXPECT_EQ(app.minimizePending, 1);

  EXPECT_EQ(app.SkipFrames(0), E_FAIL);
  EXPECT_EQ(app.framesToSkip, 0u);
  EXPECT_EQ(app.SkipFrames(5), 0);
  EXPECT_EQ(app.SkipFrames(3), 0);
  // The latest request replaces the earlier one instead of adding to it, giving 3 and not 8; the
  // refused 0 below leaves that count alone.
  EXPECT_EQ(app.framesToSkip, 3u);
  EXPECT_EQ(app.SkipFrames(0), E_FAIL);
  EXPECT_EQ(app.framesToSkip, 3u);

  // Before the render thread exists a mode change is only stored.
  EXPECT_EQ(app.ChangeDisplayMode(2), 0);
  EXPECT_EQ(app.config.displayMode, 2u);
  EXPECT_EQ(app.DisplayMode(), 2u);
  // A change made while the thread is parked sets this flag to 1 until the thread takes it up;
  // here no thread exists to do so.
  EXPECT_EQ(app.modeChangePending, 0);
}

}  // namespace
