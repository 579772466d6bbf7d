// Linked into every benchmark program: the machine facts the GL figures depend on, printed in
// each run's context block.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

const bool registered = [] {
  const char* threads = std::getenv("LP_NUM_THREADS");
  benchmark::AddCustomContext("nproc", std::to_string(std::thread::hardware_concurrency()));
  benchmark::AddCustomContext("LP_NUM_THREADS", threads ? threads : "unset");
  // The machine is shared: figures are read against its load when the run started.
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    benchmark::AddCustomContext("load average", text);
  }
  return true;
}();

}  // namespace
