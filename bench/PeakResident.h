#pragma once
// Peak resident memory of one benchmark's runs alone, as the counters peakRSS_MB and rise_MB.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

// A line of /proc/self/status in megabytes.
inline double statusMegabytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string name;
  double kilobytes = 0.0;
  while (status >> name) {
    if (name == key) {
      status >> kilobytes;
      return kilobytes / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return 0.0;
}

// The kernel's high-water mark is set back to the present size first.
struct PeakResident {
  PeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }
  void report(benchmark::State& state) const {
    state.counters["peakRSS_MB"] = statusMegabytes("VmHWM:");
    state.counters["rise_MB"] = statusMegabytes("VmHWM:") - before;
  }
  double before = statusMegabytes("VmRSS:");
};
