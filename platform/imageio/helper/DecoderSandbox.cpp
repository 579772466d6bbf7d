#include "DecoderSandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <vector>

namespace imageio::detail {

bool limitDecoder(std::uint64_t memoryBytes, unsigned cpuSeconds, int parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) return false;
  const rlimit noCore{0, 0};
  const rlimit cpu{cpuSeconds, cpuSeconds + 1};
  const rlimit data{memoryBytes, memoryBytes};
  return ::setrlimit(RLIMIT_CORE, &noCore) == 0 && ::setrlimit(RLIMIT_CPU, &cpu) == 0 &&
         ::setrlimit(RLIMIT_DATA, &data) == 0;
}

namespace {

// The two filters, as the kernel takes them.
struct CompiledFilter {
  std::vector<sock_filter> program;
};
CompiledFilter g_filters[2];

scmp_filter_ctx buildFilter(bool readOnlyOpening) {
  scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) return nullptr;
  bool ok = true;
  const auto allow = [&](std::initializer_list<int> calls) {
    for (const int call : calls) ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
  };
  // Descriptors it was given or made, memory, time, and ending.
  allow({SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(pread64), SCMP_SYS(pwrite64), SCMP_SYS(readv),
         SCMP_SYS(writev), SCMP_SYS(sendto), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat),
         SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(ftruncate), SCMP_SYS(fallocate), SCMP_SYS(fcntl), SCMP_SYS(poll),
         SCMP_SYS(ppoll), SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
         SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(get_robust_list),
         SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
         SCMP_SYS(getrandom), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep),
         SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid),
         SCMP_SYS(geteuid), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
         SCMP_SYS(sigaltstack), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(getrusage), SCMP_SYS(sysinfo)});
  // The formats decoded from a file are copied into memory (MemoryCopy): an anonymous file.
  allow({SCMP_SYS(memfd_create)});
  // Threads of its own: a clone that makes no thread would be a new process.
  ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
  // clone3 passes its flags in memory, out of a filter's sight: the C library falls back to clone.
  ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  // Limits may be read, not raised.
  ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_EQ, 0)) == 0;
  if (readOnlyOpening) {
    ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                                  SCMP_A2(SCMP_CMP_MASKED_EQ, O_ACCMODE | O_CREAT | O_TMPFILE, O_RDONLY)) == 0;
  }
  if (ok) return filter;
  ::seccomp_release(filter);
  return nullptr;
}

// The filter as the kernel takes it, through a memfd: this version of the library exports only to
// a descriptor.
bool compile(bool readOnlyOpening, CompiledFilter& compiled) {
  scmp_filter_ctx filter = buildFilter(readOnlyOpening);
  if (!filter) return false;
  const int fd = ::memfd_create("filter", MFD_CLOEXEC);
  bool ok = fd >= 0 && ::seccomp_export_bpf(filter, fd) == 0;
  ::seccomp_release(filter);
  const off_t bytes = ok ? ::lseek(fd, 0, SEEK_END) : -1;
  ok = ok && bytes > 0 && bytes % off_t(sizeof(sock_filter)) == 0;
  if (ok) {
    compiled.program.resize(std::size_t(bytes) / sizeof(sock_filter));
    ok = ::pread(fd, compiled.program.data(), std::size_t(bytes), 0) == bytes;
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

bool compileFilters() { return compile(false, g_filters[0]) && compile(true, g_filters[1]); }

bool restrictSystemCalls(bool readOnlyOpening) {
  CompiledFilter& compiled = g_filters[readOnlyOpening ? 1 : 0];
  if (compiled.program.empty() && !compile(readOnlyOpening, compiled)) return false;
  const sock_fprog program{static_cast<unsigned short>(compiled.program.size()), compiled.program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

}  // namespace imageio::detail
