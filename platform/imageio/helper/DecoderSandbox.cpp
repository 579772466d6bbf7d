#include "DecoderSandbox.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Landlock.h"
#include "SystemCallFilter.h"
#include "TaskCap.h"

namespace imageio::detail {
namespace {

// What the codecs map beyond what the data limit counts: their threads' stack guards and whatever
// they reserve untouched. Measured with one malloc arena (bench/decoder_confinement_bench.cpp):
// 28 KiB for a large picture of each format on 8 cores; the rest is room for more cores.
constexpr std::uint64_t kReserved = std::uint64_t{32} << 20;

// The main stack, which the data limit does not count: what desktops give a program by default,
// whatever the user's shell allows.
constexpr rlim_t kStackBytes = rlim_t{8} << 20;

// The first line of a file of /proc/self, empty when it cannot be read.
std::string readOwn(const char* name) {
  const int fd = ::open((std::string("/proc/self/") + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

// The address space mapped now, 0 when it cannot be told.
std::uint64_t addressSpaceInUse() {
  const std::string statm = readOwn("statm");
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  return statm.empty() || pageSize <= 0 ? 0 : std::strtoull(statm.c_str(), nullptr, 10) * std::uint64_t(pageSize);
}

// The threads the process runs, 0 when it cannot be told.
long threadCount() {
  const std::string stat = readOwn("stat");
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return 0;
  // After the name: the state and the 16 fields between it and num_threads.
  const char* at = stat.c_str() + name + 1;
  for (int field = 0; field < 17 && at; ++field) at = std::strchr(at + 1, ' ');
  return at ? std::strtol(at, nullptr, 10) : 0;
}

}  // namespace

bool limitDecoder(std::uint64_t memoryBytes, unsigned cpuSeconds, int parent, std::uint64_t handedBytes) {
  // Leaving root clears the death signal: the tasks are capped first.
  if (!capTasks(decoderTaskCap())) return false;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) return false;
  // Each malloc arena beyond the first reserves 64 MiB of address space: one serves every thread.
  if (::mallopt(M_ARENA_MAX, 1) != 1) return false;
  const std::uint64_t mapped = addressSpaceInUse();
  if (mapped == 0) return false;
  const rlim_t space = mapped + memoryBytes + handedBytes + kReserved;
  const rlimit noCore{0, 0};
  const rlimit cpu{cpuSeconds, cpuSeconds + 1};
  const rlimit data{memoryBytes, memoryBytes};
  const rlimit addressSpace{space, space};
  rlimit stack{};
  if (::getrlimit(RLIMIT_STACK, &stack) != 0) return false;
  stack.rlim_cur = stack.rlim_max = std::min(stack.rlim_cur, kStackBytes);
  // A file grown past its limit is refused (EFBIG) rather than the decoder killed.
  return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_CORE, &noCore) == 0 &&
         ::setrlimit(RLIMIT_CPU, &cpu) == 0 && ::setrlimit(RLIMIT_DATA, &data) == 0 &&
         ::setrlimit(RLIMIT_FSIZE, &data) == 0 && ::setrlimit(RLIMIT_AS, &addressSpace) == 0 &&
         ::setrlimit(RLIMIT_STACK, &stack) == 0;
}

bool compileFilters() { return compileSystemCallFilters(); }

Confinement confineDecoder(bool mayUseLandlock) {
  // Another thread would escape Landlock (the filter holds every thread); one whose count cannot
  // be told leaves the paths to the filter alone.
  const long threads = threadCount();
  if (threads > 1 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Confinement::Failed;
  const bool paths = mayUseLandlock && threads == 1 && enterLandlock();
  if (!installSystemCallFilter(paths)) return Confinement::Failed;
  return paths ? Confinement::Whole : Confinement::WithoutPaths;
}

}  // namespace imageio::detail
