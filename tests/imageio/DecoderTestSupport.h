#pragma once
// What the tests of the decoder helper share: its test-only limits and its processes.

#include <sys/types.h>

#include <ostream>
#include <vector>

#include "ImageDecoder.h"

namespace fixtures {

// TAMLIVO_DECODER_TEST_LIMITS set to limits for the life of the object.
class TestLimits {
 public:
  explicit TestLimits(const char* limits);
  ~TestLimits();
  TestLimits(const TestLimits&) = delete;
  TestLimits& operator=(const TestLimits&) = delete;
};

// The processes whose parent is parent, by their pids.
std::vector<pid_t> childrenOf(pid_t parent);

}  // namespace fixtures

namespace imageio {
// A refusal's reason by its name, in the tests' messages.
void PrintTo(Refusal::Reason reason, std::ostream* out);
}  // namespace imageio
