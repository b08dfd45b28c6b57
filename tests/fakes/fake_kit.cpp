/*
 * Replaces the kit's classes with stubs that record and answer. Most display calls, the input
 * calls and StartTimer append a text entry to one process-wide log, and some display calls then
 * return a value the test stored in the script. Surface, font, DeviceToLogical and
 * WaitForNextFrame calls leave no entry. Log, script and generations outlive a single run, so a
 * test calls Reset before it starts the next one.
 */
#include "fake_kit.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace fakekit {
namespace {

// Guards the log and the generation data below, which the main, render and driver threads can
// reach together. It is not recursive, so code holding it must not call Log or Calls. The script's
// fields are atomics and stay outside it.
std::mutex lock;
std::vector<std::string> calls;
std::map<const CGapiSurface*, int> generations;
int generationCount = 0;

}  // namespace

Script& script() {
  static Script s;
  return s;
}

void Reset() {
  std::lock_guard<std::mutex> hold(lock);
  calls.clear();
  generations.clear();
  generationCount = 0;
  Script& s = script();
  s.setDisplayMode = 0;
  s.openDisplay = 0;
  s.getBackBuffer = 0;
  s.nextFlip = 0;
  s.logicalDx = 0;
  s.logicalDy = 0;
}

void Log(const std::string& entry) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back(entry);
}

std::vector<std::string> Calls() {
  std::lock_guard<std::mutex> hold(lock);
  return calls;
}

// Compares whole entries, arguments included: "SetDisplayMode" does not match a logged
// "SetDisplayMode(1)".
int Count(const std::string& entry) {
  std::lock_guard<std::mutex> hold(lock);
  return int(std::count(calls.begin(), calls.end(), entry));
}

// Works on the copy that Calls() returns, so the lock is free again while filtering. Repeats are
// kept: a Flip logged twice comes out twice.
std::vector<std::string> CallsAmong(const std::vector<std::string>& of) {
  std::vector<std::string> picked;
  for (const std::string& call : Calls()) {
    if (std::find(of.begin(), of.end(), call) != of.end()) picked.push_back(call);
  }
  return picked;
}

int Generation(const CGapiSurface* surface) {
  std::lock_guard<std::mutex> hold(lock);
  auto found = generations.find(surface);
  return found == generations.end() ? 0 : found->second;
}

}  // namespace fakekit

using fakekit::Log;
using fakekit::script;

// Surfaces: no pixels, every call succeeds.
CGapiSurface::CGapiSurface() = default;
CGapiSurface::~CGapiSurface() = default;
HRESULT CGapiSurface::CreateSurface(HINSTANCE, DWORD, LPCWSTR) {
  return 0;
}
HRESULT CGapiSurface::CreateSurface(DWORD, DWORD) {
  return 0;
}
HRESULT CGapiSurface::SetColorKey(COLORREF) {
  return 0;
}
HRESULT CGapiSurface::BltFast(LONG, LONG, CGapiSurface*, const RECT*, DWORD, const GDBLTFASTFX*) {
  return 0;
}
HRESULT CGapiSurface::FillRect(const RECT*, COLORREF, DWORD, const GDFILLRECTFX*) {
  return 0;
}
HRESULT CGapiSurface::DrawLine(LONG, LONG, LONG, LONG, COLORREF, DWORD, const GDLINEFX*) {
  return 0;
}
HRESULT CGapiSurface::DrawTextW(LONG, LONG, LPCWSTR, CGapiBitmapFont*, DWORD, const GDTEXTFX*,
                                LONG* width) {
  if (width != nullptr) *width = 0;
  return 0;
}
HRESULT CGapiSurface::DrawTextW(LONG, LONG, LPCWSTR, COLORREF, DWORD, const GDTEXTFX*,
                                LONG* width) {
  if (width != nullptr) *width = 0;
  return 0;
}
// Returns an error and leaves the descriptor untouched, as there is no pixel memory to describe.
HRESULT CGapiSurface::GetBuffer(GDBUFFERDESC*) {
  return GDERR_NOSURFACE;
}
HRESULT CGapiSurface::ReleaseBuffer() {
  return 0;
}
DWORD CGapiSurface::GetWidth() const {
  return 0;
}
DWORD CGapiSurface::GetHeight() const {
  return 0;
}

CGapiBitmapFont::CGapiBitmapFont() = default;
CGapiBitmapFont::~CGapiBitmapFont() = default;
HRESULT CGapiBitmapFont::CreateFont(DWORD, const GDFONTFX*) {
  return 0;
}

CGapiDisplay::CGapiDisplay() = default;
CGapiDisplay::~CGapiDisplay() = default;

HRESULT CGapiDisplay::SetDisplayMode(DWORD mode) {
  Log("SetDisplayMode(" + std::to_string(mode) + ")");
  return script().setDisplayMode;
}

HRESULT CGapiDisplay::OpenDisplay(HWND, DWORD flags) {
  Log("OpenDisplay(" + std::to_string(flags) + ")");
  return script().openDisplay;
}

HRESULT CGapiDisplay::GetBackBuffer(CGapiSurface* surface) {
  Log("GetBackBuffer");
  HRESULT result = script().getBackBuffer;
  // Only a successful fetch counts: after Reset the first binds its surface to 1 and the next to
  // 2, while a forced failure is logged but keeps the old number. Log has released the lock by
  // now, so taking it here cannot deadlock.
  if (result >= 0) {
    std::lock_guard<std::mutex> hold(fakekit::lock);
    fakekit::generations[surface] = ++fakekit::generationCount;
  }
  return result;
}

HRESULT CGapiDisplay::Flip() {
  Log("Flip");
  // Reads and clears in one atomic step, so a stored result reaches at most one flip even when
  // another thread stores it.
  return script().nextFlip.exchange(0);
}

HRESULT CGapiDisplay::CloseDisplay() {
  Log("CloseDisplay");
  return 0;
}

HRESULT CGapiDisplay::SuspendDisplay() {
  Log("SuspendDisplay");
  return 0;
}

HRESULT CGapiDisplay::ResumeDisplay() {
  Log("ResumeDisplay");
  return 0;
}

HRESULT CGapiDisplay::DeviceToLogical(POINT* point) {
  point->x += script().logicalDx;
  point->y += script().logicalDy;
  return 0;
}

CGapiInput::CGapiInput() = default;
CGapiInput::~CGapiInput() = default;

HRESULT CGapiInput::OpenInput() {
  Log("OpenInput");
  return 0;
}

HRESULT CGapiInput::CloseInput() {
  Log("CloseInput");
  return 0;
}

HRESULT CGapiInput::GetKeyList(GDKEYLIST* keys) {
  Log("GetKeyList");
  *keys = GDKEYLIST{};
  return 0;
}

CGapiTimer::CGapiTimer() = default;
CGapiTimer::~CGapiTimer() = default;

namespace {
// One timer runs at a time in these tests.
std::atomic<int64_t> framePeriodNs{0};
}  // namespace

// Frames are paced by a plain sleep of one period, like a kit that is never
// late.
HRESULT CGapiTimer::StartTimer(DWORD framesPerSecond) {
  Log("StartTimer(" + std::to_string(framesPerSecond) + ")");
  // A rate of 100 gives 10,000,000 ns, or 10 ms; a rate of 0 gives no wait instead of a division
  // by zero.
  framePeriodNs = framesPerSecond ? 1000000000LL / framesPerSecond : 0;
  return 0;
}

HRESULT CGapiTimer::WaitForNextFrame() {
  std::this_thread::sleep_for(std::chrono::nanoseconds(framePeriodNs.load()));
  return 0;
}
