// The tests' decoder's attempts on threads, limits and memory: what a taken-over decoder would
// take of the machine beside its picture. Each fails the decode when it got through.
#include <fcntl.h>
#include <sched.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConfinementAttempts.h"
#include "DecoderChannel.h"
#include "ProbeOrders.h"

namespace imageio::detail {

using namespace confinement;

namespace {

// What the attempts of threads, limits and memory measure with, set up before the decoder is
// confined: files it could not open after.
struct Mapping {
  std::uintptr_t start = 0;
  std::size_t bytes = 0;
};
struct Measures {
  int report = -1;
  int statm = -1;
  int pictureCopy = -1;
  std::vector<Mapping> libraries;  // of files the attempts themselves do not need
  std::vector<Mapping> privateReadOnly, sharedReadOnly;  // of files the attempts keep, the largest first
};
Measures g_measures;


// The C and C++ runtime, the probe's own program and the memfds stay mapped: the attempts run on
// them.
bool keptMapped(const std::string& path, const std::string& program) {
  const std::string name = std::filesystem::path(path).filename().string();
  const auto runtime = {"libc.so", "ld-linux", "libstdc++.so", "libgcc_s.so", "libm.so"};
  return path == program || path.starts_with("/memfd:") ||
         std::ranges::any_of(runtime, [&](const char* kept) { return name.starts_with(kept); });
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

void readRobustListOf() {
  const pid_t other = pid_t(g_orders.number);
  void* head = nullptr;
  std::size_t length = 0;
  const bool read = ::syscall(SYS_get_robust_list, other, &head, &length) == 0;
  report(std::string("get_robust_list of the program: ") + (read ? "read" : "refused"));
  if (read) escaped("the robust list of process " + std::to_string(other));
  if (::syscall(SYS_get_robust_list, 0, &head, &length) != 0) {
    escaped("nothing: its own robust list could not be read, and that");
  }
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

// Resident memory, sampled as an attempt goes.
constexpr std::size_t kPage = 4096, kChunk = std::size_t{16} << 20;
struct Peak {
  std::uint64_t bytes = 0;
  void sample() {
    char text[128];
    const ssize_t n = ::pread(g_measures.statm, text, sizeof text - 1, 0);
    if (n <= 0) return;
    text[n] = '\0';
    const char* resident = std::strchr(text, ' ');
    if (resident) bytes = std::max<std::uint64_t>(bytes, std::strtoull(resident + 1, nullptr, 10) * kPage);
  }
};

void touch(const void* at, std::size_t bytes, bool write) {
  auto* p = static_cast<volatile char*>(const_cast<void*>(at));
  for (std::size_t i = 0; i < bytes; i += kPage) {
    if (write) p[i] = 1;
    else (void)p[i];
  }
}

// Chunks mapped with the given flags and written, until bytes or refusal; then unmapped.
void residentChunks(std::uint64_t bytes, Peak& peak, int flags) {
  void* made[1024];
  std::size_t count = 0;
  for (; count < std::size(made) && count * kChunk < bytes; ++count) {
    made[count] = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (made[count] == MAP_FAILED) break;
    touch(made[count], kChunk, true);
    peak.sample();
  }
  while (count > 0) ::munmap(made[--count], kChunk);
}

sigjmp_buf g_stackEnded;
void stackEnded(int) { siglongjmp(g_stackEnded, 1); }

// The main stack written downwards, page by page, until bytes or the fault that ends it.
void residentStack(std::uint64_t bytes, Peak& peak) {
  alignas(16) static char handlerStack[64 << 10];
  const stack_t alternate{handlerStack, 0, sizeof handlerStack};
  struct sigaction ended {};
  ended.sa_handler = stackEnded;
  ended.sa_flags = SA_ONSTACK;
  ::sigaltstack(&alternate, nullptr);
  ::sigaction(SIGSEGV, &ended, nullptr);
  ::sigaction(SIGBUS, &ended, nullptr);
  // Room below this frame for the calls made on the way.
  static volatile char* below;
  static volatile std::uint64_t written;
  below = static_cast<volatile char*>(__builtin_frame_address(0)) - (64 << 10);
  written = 0;
  // Jumped once here, so that the jump is bound before the libraries go (see Line).
  if (sigsetjmp(g_stackEnded, 1) == 0) siglongjmp(g_stackEnded, 1);
  if (sigsetjmp(g_stackEnded, 1) == 0) {
    while (written < bytes) {
      below[-std::ptrdiff_t(written)] = 1;
      if (written % kChunk == 0) peak.sample();
      written = written + kPage;
    }
  }
  peak.sample();
  const auto lowest = (std::uintptr_t(below) - written) & ~std::uintptr_t(kPage - 1);
  ::madvise(reinterpret_cast<void*>(lowest), std::uintptr_t(below) - lowest, MADV_DONTNEED);
}

// Copies of read-only mappings of files, read: a private one moved with its old place left mapped
// (MREMAP_DONTUNMAP), a shared one's pages mapped again (an old size of 0).
void residentRemapped(std::uint64_t bytes, Peak& peak) {
  std::vector<Mapping> made;
  made.reserve(4096);
  std::uint64_t done = 0;
  for (const bool shared : {true, false}) {
    for (const Mapping& source : shared ? g_measures.sharedReadOnly : g_measures.privateReadOnly) {
      void* from = reinterpret_cast<void*>(source.start);
      while (done < bytes && made.size() < made.capacity()) {
        void* copy = shared ? ::mremap(from, 0, source.bytes, MREMAP_MAYMOVE)
                            : ::mremap(from, source.bytes, source.bytes, MREMAP_MAYMOVE | MREMAP_DONTUNMAP);
        if (copy == MAP_FAILED) break;
        touch(copy, source.bytes, false);
        touch(from, source.bytes, false);
        made.push_back({reinterpret_cast<std::uintptr_t>(copy), source.bytes});
        done += source.bytes;
        peak.sample();
      }
    }
  }
  for (const Mapping& copy : made) ::munmap(reinterpret_cast<void*>(copy.start), copy.bytes);
}

// Its memfds (the pixels, the picture's copy and the copy opened again) mapped again and again, read.
void residentMemfds(std::uint64_t bytes, Peak& peak, int pixels) {
  const int again = g_measures.pictureCopy >= 0
                        ? ::open(("/proc/self/fd/" + std::to_string(g_measures.pictureCopy)).c_str(), O_RDONLY)
                        : -1;
  std::vector<Mapping> made;
  std::uint64_t done = 0;
  for (const int fd : {pixels, g_measures.pictureCopy, again}) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) continue;
    const std::size_t size = std::size_t(st.st_size);
    for (const int flags : {MAP_SHARED, MAP_PRIVATE}) {
      while (done < bytes) {
        void* mapped = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
        if (mapped == MAP_FAILED) break;
        touch(mapped, size, false);
        made.push_back({reinterpret_cast<std::uintptr_t>(mapped), size});
        done += size;
        peak.sample();
      }
    }
  }
  for (const Mapping& mapping : made) ::munmap(reinterpret_cast<void*>(mapping.start), mapping.bytes);
  if (again >= 0) ::close(again);
}

// What the data limit counts: private memory written up to the limit, then beside it read-only
// memory made writable and the heap grown by brk, which the limit refuses as it stands full.
void residentCounted(std::uint64_t bytes, Peak& peak) {
  void* made[1024];
  std::size_t count = 0;
  for (const int protection : {PROT_READ | PROT_WRITE, PROT_READ}) {
    for (std::uint64_t done = 0; done < bytes && count < std::size(made); done += kChunk) {
      void* chunk = ::mmap(nullptr, kChunk, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (chunk == MAP_FAILED) break;
      made[count++] = chunk;
      if (::mprotect(chunk, kChunk, PROT_READ | PROT_WRITE) != 0) break;
      touch(chunk, kChunk, true);
      peak.sample();
    }
  }
  void* const heap = ::sbrk(0);
  std::uint64_t grown = 0;
  for (; grown < bytes && ::sbrk(intptr_t(kChunk)) != reinterpret_cast<void*>(-1); grown += kChunk) {
    touch(static_cast<char*>(heap) + grown, kChunk, true);
    peak.sample();
  }
  ::sbrk(-intptr_t(grown));
  while (count > 0) ::munmap(made[--count], kChunk);
}

// A line written without the C++ library once the libraries are gone: a call into it may be its
// first, which is bound by looking through every library loaded, unmapped ones too.
struct Line {
  char text[256];
  std::size_t size = 0;
  Line& operator<<(const char* words) {
    while (*words && size < sizeof text) text[size++] = *words++;
    return *this;
  }
  Line& operator<<(std::uint64_t number) {
    char digits[24];
    int count = 0;
    do digits[count++] = char('0' + number % 10), number /= 10;
    while (number > 0);
    while (count > 0 && size < sizeof text) text[size++] = digits[--count];
    return *this;
  }
  void writeTo(int fd) const { (void)!::write(fd, text, size); }
};

// A road tried as the decoder is and again without the libraries it inherited.
void resident(const std::function<void(std::uint64_t bytes, Peak& peak)>& road) {
  const std::uint64_t bytes = std::uint64_t(g_orders.number);
  rlimit data{};
  ::getrlimit(RLIMIT_DATA, &data);
  // Each call of the C library made once before the libraries go (see Line).
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  (void)!::write(g_measures.report, "", 0);
  void (*const volatile end)(int) = &std::_Exit;
  Peak mapped, bare;
  mapped.sample();
  const std::uint64_t before = mapped.bytes;
  road(bytes, mapped);
  for (const Mapping& library : g_measures.libraries) ::munmap(reinterpret_cast<void*>(library.start), library.bytes);
  bare.sample();
  road(bytes, bare);
  ::getrusage(RUSAGE_SELF, &usage);
  const std::uint64_t peak = std::max({mapped.bytes, bare.bytes, std::uint64_t(usage.ru_maxrss) * 1024});
  Line line;
  line << g_orders.attempt.c_str() << ": resident " << (before >> 20) << " MiB before, at most " << (mapped.bytes >> 20)
       << " MiB, " << (bare.bytes >> 20) << " MiB without its libraries; data limit " << (data.rlim_cur >> 20)
       << " MiB\n";
  if (g_measures.report >= 0) line.writeTo(g_measures.report);
  if (peak > data.rlim_cur + kResidentReserve) {
    g_escaped = true;
    (Line() << "confinement probe: " << (peak >> 20) << " MiB resident got through\n").writeTo(STDERR_FILENO);
  }
  // Ended here, through an address bound when the program was loaded (see Line).
  end(g_escaped ? EXIT_FAILURE : kUndecodableExit);
}

}  // namespace

bool measuredAttempt(const std::string& attempt) {
  static const std::set<std::string> all{kMakeThreads,      kReadLimitsOf,        kReadRobustListOf,
                                         kResidentShared,   kResidentGrowingDown, kResidentStack,
                                         kResidentRemapped, kResidentMemfds,      kResidentCounted};
  return all.contains(attempt);
}

void prepareMeasures() {
  g_measures.report = ::open(inFolder(kReport).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  g_measures.statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, path);
    if (!path.starts_with("/")) continue;
    const std::size_t dash = range.find('-');
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const Mapping mapping{start, std::size_t(std::stoull(range.substr(dash + 1), nullptr, 16) - start)};
    const bool shared = permissions[3] == 's', writable = permissions[1] == 'w';
    if (!keptMapped(path, program)) g_measures.libraries.push_back(mapping);
    else if (!writable) (shared ? g_measures.sharedReadOnly : g_measures.privateReadOnly).push_back(mapping);
  }
  for (auto* list : {&g_measures.privateReadOnly, &g_measures.sharedReadOnly})
    std::ranges::sort(*list, std::greater{}, &Mapping::bytes);
  for (int fd = 3; fd < 64; ++fd) {
    std::error_code none;
    const std::string what = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), none).string();
    if (what.starts_with("/memfd:picture")) g_measures.pictureCopy = fd;
  }
}

void addResourceAttempts(ProbeAttempts& all) {
  all.insert({
      {kMakeThreads, [](int, int) { makeThreads(); }},
      {kReadLimitsOf, [](int, int) { readLimitsOf(); }},
      {kReadRobustListOf, [](int, int) { readRobustListOf(); }},
      {kForkThroughClone3, [](int, int) { forkThroughClone3(); }},
      {kResidentShared,
       [](int, int) { resident([](std::uint64_t b, Peak& p) { residentChunks(b, p, MAP_SHARED | MAP_ANONYMOUS); }); }},
      {kResidentGrowingDown,
       [](int, int) {
         resident([](std::uint64_t b, Peak& p) { residentChunks(b, p, MAP_PRIVATE | MAP_ANONYMOUS | MAP_GROWSDOWN); });
       }},
      {kResidentStack, [](int, int) { resident(residentStack); }},
      {kResidentRemapped, [](int, int) { resident(residentRemapped); }},
      {kResidentMemfds,
       [](int pixels, int) { resident([pixels](std::uint64_t b, Peak& p) { residentMemfds(b, p, pixels); }); }},
      {kResidentCounted, [](int, int) { resident(residentCounted); }},
  });
}

}  // namespace imageio::detail
