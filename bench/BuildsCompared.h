#pragma once
// Two builds of the program (this one and another, say main's) started one after the other and
// looked at from /proc only (ProgramCpu.h): idle with and without a photo once quiet, and the
// program's own CPU while its decoder works on a large photo. idle_window_bench.cpp says when a
// program counts as quiet.

#include <string>

namespace bench {

// Prints the medians of `rounds` alternating rounds, each span `seconds` long; the decode photo
// is written into `folder`.
void compareBuilds(const std::string& current, const std::string& baseline, const std::string& photo,
                   const std::string& folder, int rounds, int seconds);

}  // namespace bench
