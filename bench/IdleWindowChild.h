#pragma once
// The child process of idle_window_bench: the real program with the focus plug-in in this
// process, measured over a span once it is quiet (idle_window_bench.cpp says what each figure is).

#include <string>

namespace bench {

enum class IdleMode { Photo, Empty, Decode };

// Prints "cpu P" (percent of one core), "fps F" (frames the painting view drew) and
// "compositions C" (of the window, a second) over `seconds`; with the photo then "latency KIND MS
// TICKS" lines. Nonzero when the program did not start or settle.
int runIdleChild(int argc, char** argv, IdleMode mode, bool everyFrame, const std::string& photo, int seconds);

}  // namespace bench
