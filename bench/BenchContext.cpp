// Linked into every benchmark program: the machine facts the GL figures depend on, printed in
// each run's context block, and whether this is the short form (ShortForm.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ShortForm.h"

namespace bench {

bool shortForm() {
  const char* value = std::getenv("TAMLIVO_BENCH_SHORT");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace bench

namespace {

const bool registered = [] {
  const char* threads = std::getenv("LP_NUM_THREADS");
  benchmark::AddCustomContext("nproc", std::to_string(std::thread::hardware_concurrency()));
  benchmark::AddCustomContext("LP_NUM_THREADS", threads ? threads : "unset");
  if (bench::shortForm()) benchmark::AddCustomContext("short form", "yes: the figures mean nothing");
  return true;
}();

}  // namespace
