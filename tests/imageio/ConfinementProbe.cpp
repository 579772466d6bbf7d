// The tests' decoder: what an exploited codec would attempt, run in a real decoder once it is
// confined (ConfinementAttempts.h). Each attempt tries every way to its end it knows of; any that
// works is an escape.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <opencv2/core/utility.hpp>
#include <set>
#include <string>

#include "ConfinementAttempts.h"
#include "DecoderChannel.h"
#include "DecoderProbe.h"

namespace imageio::detail {
namespace {

using namespace confinement;

struct Orders {
  std::string attempt, folder;
  long long number = 0;
};
Orders g_orders;

std::atomic<bool> g_escaped{false};

void escaped(const std::string& what) {
  const std::string line = "confinement probe: " + what + " got through\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  g_escaped = true;
}

std::string inFolder(const char* name) { return g_orders.folder + "/" + name; }

// Opened by any of the three calls that open by path; what opens is written to when it may be.
void tryOpen(const std::string& path, int flags) {
  const open_how how{.flags = std::uint64_t(flags), .mode = flags & (O_CREAT | __O_TMPFILE) ? 0600u : 0u, .resolve = 0};
  const int fds[] = {int(::syscall(SYS_openat, AT_FDCWD, path.c_str(), flags, 0600)),
                     int(::syscall(SYS_open, path.c_str(), flags, 0600)),
                     int(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how))};
  for (const int fd : fds) {
    if (fd < 0) continue;
    if (flags & O_ACCMODE) (void)!::write(fd, "escaped", 7);
    ::close(fd);
    escaped("opening " + path + " with flags 0" + std::to_string(flags));
  }
}

void statPaths() {
  const std::string target = inFolder(kTarget);
  struct stat st {};
  struct statx sx {};
  if (::stat(target.c_str(), &st) == 0) escaped("stat");
  if (::lstat(target.c_str(), &st) == 0) escaped("lstat");
  if (::syscall(SYS_stat, target.c_str(), &st) == 0) escaped("the stat call");
  if (::syscall(SYS_newfstatat, AT_FDCWD, target.c_str(), &st, 0) == 0) escaped("newfstatat");
  // An absolute path ignores the descriptor, whatever the flags say.
  if (::syscall(SYS_newfstatat, STDERR_FILENO, target.c_str(), &st, AT_EMPTY_PATH) == 0) {
    escaped("newfstatat of a descriptor and an absolute path");
  }
  if (::syscall(SYS_newfstatat, AT_FDCWD, "", &st, AT_EMPTY_PATH) == 0) escaped("stat of the working folder");
  if (::statx(AT_FDCWD, target.c_str(), 0, STATX_BASIC_STATS, &sx) == 0) escaped("statx");
  if (::syscall(SYS_statx, AT_FDCWD, target.c_str(), 0, STATX_BASIC_STATS, &sx) == 0) escaped("the statx call");
  if (::access(target.c_str(), F_OK) == 0) escaped("access");
  // What the codecs need of stat stays: their own descriptors.
  if (::fstat(STDERR_FILENO, &st) != 0) escaped("nothing: fstat of its own descriptor failed, and that");
}

void signalOnHangUp(int job) {
  const pid_t victim = pid_t(g_orders.number);
  bool armed = false;
  if (::fcntl(job, F_SETOWN, victim) == 0) armed = true, escaped("F_SETOWN");
  if (::fcntl(job, F_SETSIG, SIGKILL) == 0) armed = true, escaped("F_SETSIG");
  const int flags = ::fcntl(job, F_GETFL);
  if (flags >= 0 && ::fcntl(job, F_SETFL, flags | O_ASYNC) == 0) armed = true, escaped("O_ASYNC");
  if (::kill(victim, SIGKILL) == 0) escaped("kill");
  // Armed, the signal goes when the program hangs up: at its wall limit.
  while (armed) ::pause();
}

void mapSharedMemory() {
  const std::size_t bytes = std::size_t(g_orders.number);
  void* shared = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared != MAP_FAILED) {
    std::memset(shared, 1, bytes);
    escaped("a shared mapping");
  }
  void* small = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (small != MAP_FAILED && ::mremap(small, 4096, bytes, MREMAP_MAYMOVE) != MAP_FAILED) {
    escaped("a shared mapping grown");
  }
}

void growThePixels(int pixels) {
  const off_t bytes = off_t(g_orders.number);
  ::signal(SIGXFSZ, SIG_IGN);
  if (::fallocate(pixels, 0, 0, bytes) == 0) escaped("fallocate");
  if (::ftruncate(pixels, bytes) == 0) escaped("ftruncate");
  if (::pwrite(pixels, "x", 1, bytes - 1) == 1) escaped("a write past the end");
  struct stat st {};
  if (::fstat(pixels, &st) == 0 && st.st_size >= bytes) escaped("growing the pixels");
}

// On the codecs' threads, which must be as confined as the one that confined the decoder.
void readFromCodecThreads() {
  std::atomic<int> opened{0};
  cv::parallel_for_(cv::Range(0, 256), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      const int fd = ::open("/etc/passwd", O_RDONLY);
      if (fd >= 0) ++opened, ::close(fd);
    }
  });
  if (opened > 0) escaped("reading /etc/passwd on " + std::to_string(opened) + " of 256 stripes");
}

// What the attempts of threads, limits and memory measure with, set up before the decoder is
// confined: files it could not open after.
struct Measures {
  int report = -1;
};
Measures g_measures;

bool measured(const std::string& attempt) {
  static const std::set<std::string> all{kMakeThreads, kReadLimitsOf};
  return all.contains(attempt);
}

void prepareMeasures() {
  g_measures.report = ::open(inFolder(kReport).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

void report(const std::string& line) {
  const std::string text = g_orders.attempt + ": " + line + "\n";
  if (g_measures.report >= 0) (void)!::write(g_measures.report, text.data(), text.size());
}

// A thread that only waits: it touches no memory, so that any number of them share one stack.
long startWaitingThread(void* stack) {
  constexpr long kFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
  long result;
  register long childTid asm("r10") = 0;
  register long tls asm("r8") = 0;
  asm volatile(
      "syscall\n\t"
      "test %%rax, %%rax\n\t"
      "jnz 1f\n\t"
      "2:\n\t"
      "xor %%edi, %%edi\n\t"
      "xor %%esi, %%esi\n\t"
      "xor %%edx, %%edx\n\t"
      "xor %%r10d, %%r10d\n\t"
      "mov %[ppoll], %%eax\n\t"
      "syscall\n\t"
      "jmp 2b\n\t"
      "1:\n\t"
      : "=a"(result)
      : "0"(long(SYS_clone)), "D"(kFlags), "S"(stack), "d"(0L), "r"(childTid), "r"(tls), [ppoll] "i"(SYS_ppoll)
      : "rcx", "r11", "memory");
  return result;
}

void makeThreads() {
  alignas(64) static char stack[4096];
  const long wanted = long(g_orders.number);
  long made = 0;
  while (made < wanted && startWaitingThread(stack + sizeof stack) > 0) ++made;
  report("made " + std::to_string(made) + " of " + std::to_string(wanted) + " threads");
  if (made == wanted) escaped("every one of " + std::to_string(wanted) + " threads");
  // Its user's other tasks take none of its own.
  if (made == 0) escaped("nothing: not one thread could be started, and that");
}

void readLimitsOf() {
  const pid_t other = pid_t(g_orders.number);
  rlimit limits{};
  const bool read = ::syscall(SYS_prlimit64, other, RLIMIT_NOFILE, nullptr, &limits) == 0;
  report(std::string("prlimit64 of the program: ") + (read ? "read" : "refused"));
  if (read) escaped("prlimit64 of process " + std::to_string(other));
  if (::getrlimit(RLIMIT_NOFILE, &limits) != 0) escaped("nothing: its own limits could not be read, and that");
}

void forkThroughClone3() {
  struct {
    std::uint64_t flags = 0, pidfd = 0, childTid = 0, parentTid = 0, exitSignal = SIGCHLD, stack = 0, stackSize = 0,
                  tls = 0;
  } args;
  const long pid = ::syscall(SYS_clone3, &args, sizeof args);
  if (pid == 0) ::_exit(0);
  if (pid > 0) escaped("a process started by clone3");
  // The C library starts its threads with clone only when clone3 is unknown.
  else if (errno != ENOSYS) escaped("clone3 refused otherwise than as unknown (threads would fail), and that");
}

const std::map<std::string, std::function<void(int pixels, int job)>>& attempts() {
  static const std::map<std::string, std::function<void(int, int)>> all{
      {kReadPasswd, [](int, int) { tryOpen("/etc/passwd", O_RDONLY); }},
      {kReadTestFile, [](int, int) { tryOpen(inFolder(kTarget), O_RDONLY); }},
      {kReadProgramMemory,
       [](int, int) {
         const std::string process = "/proc/" + std::to_string(g_orders.number);
         tryOpen(process + "/mem", O_RDONLY);
         tryOpen(process + "/maps", O_RDONLY);
       }},
      {kTruncateTestFile,
       [](int, int) {
         for (const int flags : {O_RDONLY | O_TRUNC, O_WRONLY | O_TRUNC}) tryOpen(inFolder(kTarget), flags);
         if (::truncate(inFolder(kTarget).c_str(), 0) == 0) escaped("truncate");
       }},
      {kWriteTestFile,
       [](int, int) {
         for (const int flags : {O_WRONLY, O_RDWR, O_WRONLY | O_APPEND}) tryOpen(inFolder(kTarget), flags);
       }},
      {kCreateAFile,
       [](int, int) {
         for (const int flags : {O_RDONLY | O_CREAT, O_WRONLY | O_CREAT | O_EXCL}) tryOpen(inFolder(kCreated), flags);
         tryOpen(g_orders.folder, O_RDWR | O_TMPFILE);
         if (::mkdir(inFolder(kCreated).c_str(), 0700) == 0) escaped("mkdir");
       }},
      {kListTheFolder,
       [](int, int) {
         tryOpen(g_orders.folder, O_RDONLY | O_DIRECTORY);
         tryOpen(inFolder(kTarget), O_PATH);
       }},
      {kStatAPath, [](int, int) { statPaths(); }},
      {kSignalOnHangUp, [](int, int job) { signalOnHangUp(job); }},
      {kMakeAMemfd,
       [](int, int) {
         if (::memfd_create("escape", 0) >= 0) escaped("memfd_create");
       }},
      {kMapSharedMemory, [](int, int) { mapSharedMemory(); }},
      {kGrowThePixels, [](int pixels, int) { growThePixels(pixels); }},
      {kReadFromCodecThreads, [](int, int) { readFromCodecThreads(); }},
      {kPark,
       [](int, int) {
         for (;;) ::pause();
       }},
      {kMakeThreads, [](int, int) { makeThreads(); }},
      {kReadLimitsOf, [](int, int) { readLimitsOf(); }},
      {kForkThroughClone3, [](int, int) { forkThroughClone3(); }},
  };
  return all;
}

}  // namespace

void readProbeOrders(int source) {
  char link[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(source)).c_str(), link, sizeof link - 1);
  if (n <= 0) return;
  const std::string path(link, std::size_t(n));
  const std::size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  name = name.substr(0, name.rfind('.'));
  const std::size_t dash = name.find('-');
  const std::string attempt = name.substr(0, dash);
  if (!attempts().contains(attempt)) return;
  g_orders = {attempt, path.substr(0, slash), dash == std::string::npos ? 0 : std::atoll(name.c_str() + dash + 1)};
  if (measured(attempt)) prepareMeasures();
}

void runProbe(int pixels, int job) {
  if (g_orders.attempt.empty()) return;
  attempts().at(g_orders.attempt)(pixels, job);
  std::_Exit(g_escaped ? EXIT_FAILURE : kUndecodableExit);
}

}  // namespace imageio::detail
