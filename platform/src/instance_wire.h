// The single-instance protocol: what a finder sends an entry's listener and
// what it answers. A request is one operation byte; a query adds the class
// and the title looked for, each a 32-bit length in UTF-16 units (or
// kNoName for "any") and those units. The answer is one byte, '1' or '0'.
// Each exchange, on either end, has kExchangeTime for the whole of it.
#ifndef TIPSOGRAPH_PLATFORM_SRC_INSTANCE_WIRE_H
#define TIPSOGRAPH_PLATFORM_SRC_INSTANCE_WIRE_H

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::instance {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kMaxNameUnits = 256;
constexpr size_t kMaxRequest = 1 + 2 * (sizeof(uint32_t) + kMaxNameUnits * sizeof(WCHAR));
constexpr auto kExchangeTime = std::chrono::milliseconds(1000);
constexpr char kQuery = 'Q';     // does this window have this class and title
constexpr char kActivate = 'A';  // come to the front
constexpr char kYes = '1';
constexpr char kNo = '0';

// A query for a window of that class and title; either may be null for
// "any".
std::string QueryFor(LPCWSTR className, LPCWSTR windowName);
std::string ActivateRequest();

struct Request {
  char op = 0;
  bool anyClass = true;
  bool anyTitle = true;
  std::u16string className;
  std::u16string title;
};

enum class Parsed { Incomplete, Complete, Malformed };

// A request from the bytes received so far.
Parsed ParseRequest(const std::string& wire, Request* request);

// The milliseconds to the deadline, for poll: 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline);

// The other end of a connected socket is a process of the user whose
// peers are trusted: this process's own (instance_peer.cpp, a unit of its
// own so that a test build can stand for another user).
bool PeerTrusted(int fd);

}  // namespace platform::instance

#endif
