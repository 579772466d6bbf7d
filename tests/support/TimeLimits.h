#pragma once
// Time in tests that share the machine with other work and may run under a sanitizer: there
// wall-clock time says little about the code under test. A wait for something that must happen
// gives up only after a hang's limit; bounded work is measured in CPU time, which does not grow
// while other programs hold the cores.

#include <sys/resource.h>
#include <time.h>

#include <chrono>

namespace test {

// How long a wait for something that must happen may last: only a hang takes longer.
inline constexpr std::chrono::seconds kHangLimit{120};
inline constexpr int kHangMs = int(std::chrono::milliseconds(kHangLimit).count());

// The CPU time the whole process has used so far, its threads' together.
inline std::chrono::nanoseconds processCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// How often the calling thread has given up its core of its own accord (a lock, a condition
// variable, a sleep, a blocking read). Being preempted by other work does not count.
inline long voluntaryWaits() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

}  // namespace test
