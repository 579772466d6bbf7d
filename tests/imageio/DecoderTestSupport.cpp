/*
 * Sets the limits variable for a scope, lists a process's children by scanning /proc, and names
 * refusal reasons in test messages.
 */
#include "DecoderTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fixtures {

TestLimits::TestLimits(const char* limits) { setenv("TAMLIVO_DECODER_TEST_LIMITS", limits, 1); }

TestLimits::~TestLimits() { unsetenv("TAMLIVO_DECODER_TEST_LIMITS"); }

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code ec;
  // The error_code overload makes an unreadable /proc yield an empty list instead of throwing.
  for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(process.path() / "stat");
    std::string pid, name, state;
    pid_t of = 0;
    // The fourth field of /proc/<pid>/stat is the parent's pid; a process that ended between
    // listing and reading fails the read and is skipped.
    if (stat >> pid >> name >> state >> of && of == parent) children.push_back(std::stoi(pid));
  }
  return children;
}

}  // namespace fixtures

namespace imageio {

void PrintTo(Refusal::Reason reason, std::ostream* out) {
  using enum Refusal::Reason;
  static const std::map<Refusal::Reason, const char*> names{
      {None, "None"}, {Undecodable, "Undecodable"}, {SystemError, "SystemError"}, {NotAFile, "NotAFile"},
      {TooManyPixels, "TooManyPixels"}, {SideTooLong, "SideTooLong"}, {TooManyBytes, "TooManyBytes"},
      {MemoryLimit, "MemoryLimit"}, {TimeLimit, "TimeLimit"}, {DecoderFailed, "DecoderFailed"},
      {NoDecoder, "NoDecoder"}, {Unconfined, "Unconfined"}, {TooManyPackets, "TooManyPackets"},
      {DecoderKilled, "DecoderKilled"}, {DecoderStalled, "DecoderStalled"}};
  // A reason absent from the map prints the fallback text instead of failing.
  const auto name = names.find(reason);
  *out << (name != names.end() ? name->second : "a reason of no name");
}

}  // namespace imageio
