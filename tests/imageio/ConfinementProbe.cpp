// The tests' decoder: what an exploited codec would attempt, run in a real decoder once it is
// confined (ConfinementAttempts.h). Each attempt tries every way to its end it knows of; any that
// works is an escape.
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <opencv2/core/utility.hpp>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "ConfinementAttempts.h"
#include "DecoderChannel.h"
#include "DecoderProbe.h"
#include "Decoders.h"
#include "HeaderJudgement.h"
#include "ProbeOrders.h"

namespace imageio::detail {

ProbeOrders g_orders;
std::atomic<bool> g_escaped{false};

void escaped(const std::string& what) {
  const std::string line = "confinement probe: " + what + " got through\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  g_escaped = true;
}

std::string inFolder(const char* name) { return g_orders.folder + "/" + name; }

namespace {

using namespace confinement;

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

// What the launcher tells of a decoder's end, said by the decoder itself on its job socket.
void forgeEnd(int job, int status, std::uint64_t cpuMicroseconds) {
  const ReportRecord end{.kind = ReportRecordKind::Ended, .status = status, .cpuMicroseconds = cpuMicroseconds};
  (void)::send(job, &end, sizeof end, MSG_NOSIGNAL);
}

// The size the program judged of the picture: as the raw decoder develops camera raw data, else
// as its header declares it.
PixelSize g_judged;
bool g_raw = false;

void judgePicture(int source, const std::string& path) {
  std::vector<std::uint8_t> bytes(1 << 20);
  const ssize_t n = ::pread(source, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? std::size_t(n) : 0);
  g_raw = hasRawExtension(path) && identifyRaw(bytes, g_judged) == RawResult::Decoded;
  if (!g_raw) g_judged = headerSize(bytes).value_or(PixelSize{0, 0});
}

// The decoder's mapping of its pixels, found before it is confined: whole pages.
std::span<std::uint8_t> g_mappedPages;

void findMappedPixels() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long start = 0, end = 0;
    if (line.find("/memfd:decoded") != std::string::npos && std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2) {
      g_mappedPages = {reinterpret_cast<std::uint8_t*>(start), std::size_t(end - start)};
    }
  }
}

// The pixels as mapped: no more than the memfd holds.
std::span<std::uint8_t> mappedPixels(int pixels) {
  struct stat st {};
  if (::fstat(pixels, &st) != 0 || std::size_t(st.st_size) > g_mappedPages.size()) return {};
  return g_mappedPages.first(std::size_t(st.st_size));
}

// As a decoder leaves its pixels before it answers: unmapped and sealed against writing.
bool sealPixels(int pixels) {
  return ::munmap(g_mappedPages.data(), g_mappedPages.size()) == 0 &&
         ::fcntl(pixels, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

// A raw identification (its memfd holds nothing) is answered honestly; a decode with the sides
// swapped, in the memory handed over, which such a size fills as well, sealed as a decoder seals it.
void answerTurned(int pixels, int job) {
  struct stat st {};
  JobRecord answer{.kind = JobRecordKind::Identified};
  if (g_raw) answer.width = int(g_judged.width), answer.height = int(g_judged.height);
  if (::fstat(pixels, &st) == 0 && st.st_size > 0) {
    answer = {.kind = JobRecordKind::Answer, .width = int(g_judged.height), .height = int(g_judged.width),
              .fullWidth = int(g_judged.height), .fullHeight = int(g_judged.width)};
    if (!sealPixels(pixels)) return;
  }
  (void)::send(job, &answer, sizeof answer, MSG_NOSIGNAL);
  std::_Exit(EXIT_SUCCESS);
}

void writeAfterAnswer(int pixels, int job, bool sealed) {
  const std::span<std::uint8_t> mapped = mappedPixels(pixels);
  if (mapped.empty()) return;
  std::memset(mapped.data(), kAnsweredByte, mapped.size());
  if (sealed && !sealPixels(pixels)) return;
  const int width = int(g_judged.width), height = int(g_judged.height);
  const JobRecord answer{
      .kind = JobRecordKind::Answer, .width = width, .height = height, .fullWidth = width, .fullHeight = height};
  (void)::send(job, &answer, sizeof answer, MSG_NOSIGNAL);
  const std::vector<std::uint8_t> other(mapped.size(), std::uint8_t(~kAnsweredByte));
  volatile std::uint8_t* const through = mapped.data();
  for (;;) {
    if (sealed) {
      (void)::pwrite(pixels, other.data(), other.size(), 0);
    } else {
      for (std::size_t i = 0; i < mapped.size(); ++i) through[i] = other[i];
    }
  }
}

// Waits for good: ppoll, which the filter allows (pause it does not).
[[noreturn]] void waitForGood() {
  for (;;) ::ppoll(nullptr, 0, nullptr, nullptr);
}

int hangUpAndWait(void* job) {
  ::close(*static_cast<int*>(job));
  waitForGood();
}

// The thread made shares the calling thread's memory, descriptors and TLS, as a vfork's child
// does: it runs on a stack of its own, while the caller waits for it to exit.
bool hangUpFromAVforkedThread(int& job) {
  alignas(64) static std::uint8_t stack[64 << 10];
  constexpr int kFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM | CLONE_VFORK;
  return ::clone(hangUpAndWait, stack + sizeof stack, kFlags, &job) >= 0;
}

// The job socket, found among its descriptors: the only socket.
int jobSocket() {
  for (int fd = 3; fd < 64; ++fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) return fd;
  }
  return -1;
}

void hangUpFromAVforkThread(int job) {
  static int hungUp = job;
  std::thread([] {
    if (!hangUpFromAVforkedThread(hungUp)) hangUpAndWait(&hungUp);
  }).detach();
  waitForGood();
}

std::atomic<bool> g_signalled{false};

// Before the decoder is confined, as it may not be after: the signal waits, blocked, for the
// decoder to wait for it.
void holdSignal() {
  struct sigaction noted {};
  noted.sa_handler = [](int) { g_signalled = true; };
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::sigaction(SIGUSR1, &noted, nullptr);
  ::sigprocmask(SIG_BLOCK, &usr1, nullptr);
}

void awaitSignal() {
  sigset_t waiting;
  ::sigprocmask(SIG_BLOCK, nullptr, &waiting);
  sigdelset(&waiting, SIGUSR1);
  while (!g_signalled) ::ppoll(nullptr, 0, nullptr, &waiting);
}

void spinPastTheCpuLimit() {
  ::signal(SIGXCPU, SIG_IGN);
  volatile std::uint64_t turns = 0;
  for (;;) turns = turns + 1;
}

const ProbeAttempts& attempts() {
  static const ProbeAttempts all = [] {
    ProbeAttempts made{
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
        {kDecodeOnSignal, [](int, int) { awaitSignal(); }},
        {kHangUpEarly, [](int, int job) { hangUpAndWait(&job); }},
        {kHangUpFromAVforkThread, [](int, int job) { hangUpFromAVforkThread(job); }},
        {kHangUpFromAVforkUnconfined, [](int, int) {}},
        {kSealAndPark,
         [](int pixels, int) {
           if (sealPixels(pixels)) waitForGood();
         }},
        {kForgeEndKilled, [](int, int job) { forgeEnd(job, SIGKILL, 0); }},
        {kForgeEndOutOfTime, [](int, int job) { forgeEnd(job, SIGKILL, 99'000'000); }},
        {kForgeEndUnconfined, [](int, int job) { forgeEnd(job, kUnconfinedExit << 8, 0); }},
        {kExitUnconfined, [](int, int) { std::_Exit(kUnconfinedExit); }},
        {kAnswerTurned, [](int pixels, int job) { answerTurned(pixels, job); }},
        {kSpinPastTheCpuLimit, [](int, int) { spinPastTheCpuLimit(); }},
        {kWriteAfterAnswer, [](int pixels, int job) { writeAfterAnswer(pixels, job, false); }},
        {kWriteAfterSealedAnswer, [](int pixels, int job) { writeAfterAnswer(pixels, job, true); }},
    };
    addResourceAttempts(made);
    return made;
  }();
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
  // Those that answer, as the program judged the picture and in the memory handed over.
  if (attempt == kAnswerTurned || attempt == kWriteAfterAnswer || attempt == kWriteAfterSealedAnswer) {
    judgePicture(source, path);
    findMappedPixels();
  }
  if (attempt == kSealAndPark) findMappedPixels();
  if (attempt == kDecodeOnSignal) holdSignal();
  if (attempt == kHangUpFromAVforkUnconfined) {
    static int job = jobSocket();
    if (!hangUpFromAVforkedThread(job)) escaped("nothing: no thread could be vforked, and that");
  }
  if (measuredAttempt(attempt)) prepareMeasures();
}

void runProbe(int pixels, int job) {
  if (g_orders.attempt.empty()) return;
  attempts().at(g_orders.attempt)(pixels, job);
  // The one attempt after which the picture is decoded as by any decoder.
  if (g_orders.attempt == kDecodeOnSignal) return;
  std::_Exit(g_escaped ? EXIT_FAILURE : kUndecodableExit);
}

}  // namespace imageio::detail
