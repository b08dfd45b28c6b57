/*
 * Writes and reads requests: an op byte, then for a query the class and the title, each a 32-bit
 * length in native byte order and its units. ParseRequest starts over from the first byte on each
 * call, so the listener can pass it all it has received until the result is no longer Incomplete.
 */
#include "instance_wire.h"

#include <algorithm>
#include <cstring>

namespace platform::instance {
namespace {

void PutName(std::string* wire, LPCWSTR name) {
  // A null name is sent as kNoName alone and matches any; an empty one is sent as length 0 and
  // still compared.
  uint32_t length = kNoName;
  if (name != nullptr) {
    length = 0;
    while (name[length] != 0 && length < kMaxNameUnits) ++length;
  }
  wire->append(reinterpret_cast<const char*>(&length), sizeof length);
  if (name != nullptr) wire->append(reinterpret_cast<const char*>(name), length * sizeof(WCHAR));
}

// One name of the request at *at in wire.
Parsed ParseName(const std::string& wire, size_t* at, bool* any, std::u16string* name) {
  uint32_t length = 0;
  // *at never passes the end of wire, so this unsigned subtraction cannot wrap.
  if (wire.size() - *at < sizeof length) return Parsed::Incomplete;
  std::memcpy(&length, wire.data() + *at, sizeof length);
  *at += sizeof length;
  *any = length == kNoName;
  if (*any) return Parsed::Complete;
  if (length > kMaxNameUnits) return Parsed::Malformed;
  const size_t bytes = length * sizeof(WCHAR);
  if (wire.size() - *at < bytes) return Parsed::Incomplete;
  name->resize(length);
  std::memcpy(name->data(), wire.data() + *at, bytes);
  *at += bytes;
  return Parsed::Complete;
}

}  // namespace

std::string QueryFor(LPCWSTR className, LPCWSTR windowName) {
  std::string request(1, kQuery);
  PutName(&request, className);
  PutName(&request, windowName);
  return request;
}

std::string ActivateRequest() {
  return std::string(1, kActivate);
}

Parsed ParseRequest(const std::string& wire, Request* request) {
  if (wire.empty()) return Parsed::Incomplete;
  request->op = wire[0];
  if (request->op == kActivate) return Parsed::Complete;
  if (request->op != kQuery) return Parsed::Malformed;
  size_t at = 1;
  Parsed parsed = ParseName(wire, &at, &request->anyClass, &request->className);
  if (parsed != Parsed::Complete) return parsed;
  return ParseName(wire, &at, &request->anyTitle, &request->title);
}

int MillisecondsLeft(Clock::time_point deadline) {
  // Rounded up, so 0.4 ms left gives 1 and poll does not spin; a past deadline gives 0, since a
  // negative timeout would wait forever.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::clamp<long long>(left, 0, 60000));
}

}  // namespace platform::instance
