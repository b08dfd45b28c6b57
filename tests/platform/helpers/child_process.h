// The window helper as a child process whose lines the test reads.
#ifndef TIPSOGRAPH_TESTS_PLATFORM_HELPERS_CHILD_PROCESS_H
#define TIPSOGRAPH_TESTS_PLATFORM_HELPERS_CHILD_PROCESS_H

#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace test_child {

// What the child writes to stderr goes to the test's stderr, or joins its
// stdout lines.
enum class Stderr { Inherit, WithStdout };

inline testsupport::ChildRequest WindowHelper(std::vector<std::string> arguments, Stderr errors) {
  testsupport::ChildRequest request;
  request.program = TIPSOGRAPH_WINDOW_HELPER;
  request.args = std::move(arguments);
  request.errorsWithOutput = errors == Stderr::WithStdout;
  return request;
}

class Child : public testsupport::LineChild {
 public:
  explicit Child(std::vector<std::string> arguments, Stderr errors = Stderr::Inherit)
      : LineChild(WindowHelper(std::move(arguments), errors)) {}
};

}  // namespace test_child

#endif
