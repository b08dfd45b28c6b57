// The memory-only device screen, driven from C++ by tests and tools: they
// inject stylus and key input as the panel would deliver it, wait for the
// frames the program presents and read or save them.
#ifndef TIPSOGRAPH_PLATFORM_HEADLESS_H
#define TIPSOGRAPH_PLATFORM_HEADLESS_H

#include <platform/device_screen.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

// Makes TheDeviceScreen() the headless screen for the rest of the process,
// whatever the environment says. Call before the screen is opened.
void Select();
// The memory layout the next Open uses (default: ScreenRotation::None).
void SetRotation(ScreenRotation rotation);

// Input, delivered to the host thread's next wait as the panel would.
void StylusDown(int x, int y);
void StylusUp(int x, int y);
void StylusMove(int x, int y);
void Tap(int x, int y);  // down, then up at the same point
void Key(uint32_t virtualKey, bool down, bool repeat = false);
void CloseButton();
// Blocks until the host thread has taken all the input given so far and
// handled what it made (it waits for more input again); false when the
// timeout passes first. A frame begun after that shows what the input did.
bool WaitForInputHandled(uint32_t timeoutMs);

// Frames: each Present counts one. WaitForFrame blocks until more than
// `seen` frames have been presented or the timeout passes; it returns the
// count at that moment.
uint64_t FrameCount();
uint64_t WaitForFrame(uint64_t seen, uint32_t timeoutMs);
// The frames that differed from the one shown before them and so replaced
// it (and woke the host thread); the others are only counted.
uint64_t ShownFrameCount();

// The last presented frame as 240x320 RGB 5-6-5 words, rows top down, in
// panel orientation whatever the memory layout.
std::vector<uint16_t> FrontBuffer();
uint16_t FrontPixel(int x, int y);
// Writes the last frame as an 8-bit RGB PNG, scale times its size (1 to
// 16). A regular file at path (or at the end of the symbolic link there) is
// replaced only by the whole picture; anything else, such as a device, is
// written to as it is and never removed. False on failure, with the reason
// in why when given; whatever was at path is then as it was.
bool WritePng(const std::string& path, int scale = 1, std::string* why = nullptr);

// Message boxes shown so far (title, then text, UTF-8), oldest first.
std::vector<std::string> MessageBoxes();

bool IsOpen();

}  // namespace platform::headless

#endif
