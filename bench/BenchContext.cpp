// Linked into every benchmark program: the machine facts the GL figures depend on, printed in
// each run's context block.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

const bool registered = [] {
  const char* threads = std::getenv("LP_NUM_THREADS");
  benchmark::AddCustomContext("nproc", std::to_string(std::thread::hardware_concurrency()));
  benchmark::AddCustomContext("LP_NUM_THREADS", threads ? threads : "unset");
  return true;
}();

}  // namespace
