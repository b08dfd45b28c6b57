// Reads a child process's output line by line, each read bounded in time.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_LINE_READER_H
#define TIPSOGRAPH_TESTS_SUPPORT_LINE_READER_H

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace testsupport {

class LineReader {
 public:
  // The next line read from fd (without its newline), or "" when none
  // comes within timeoutMs or the output ends.
  std::string ReadLine(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return "";
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char chunk[256];
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, size_t(n));
    }
  }

 private:
  std::string buffer_;
};

}  // namespace testsupport

#endif
