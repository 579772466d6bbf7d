#include "SystemCallFilter.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <vector>

#if !defined(__x86_64__)
#error "the stat trap reads the system call's arguments from x86-64 registers"
#endif

namespace imageio::detail {
namespace {

// Every flag that writes, creates, truncates or opens a bare path (O_TMPFILE holds O_DIRECTORY:
// no folder is opened either).
constexpr unsigned long kNotOnlyReading = O_ACCMODE | O_CREAT | O_TMPFILE | O_TRUNC | O_APPEND | O_PATH;

// What a thread shares with the thread that makes it, and what tells and clears the new thread's
// id and sets its TLS, which the C library asks for and raw threads may leave out. The legacy
// clone takes its flags and exit signal from the argument's lower 32 bits alone.
constexpr unsigned long kThreadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
constexpr unsigned long kThreadIdFlags = CLONE_SETTLS | CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID | CLONE_CHILD_SETTID;
constexpr unsigned long kCloneFlags = 0xFFFF'FFFF;

struct CompiledFilter {
  std::vector<sock_filter> program;
};
CompiledFilter g_filters[2];  // without, with opening by path

scmp_filter_ctx buildFilter(bool pathOpening) {
  scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) return nullptr;
  bool ok = true;
  const auto rule = [&](std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> arguments) {
    ok = ok && ::seccomp_rule_add_array(filter, action, call, unsigned(arguments.size()), arguments.begin()) == 0;
  };
  const auto allow = [&](std::initializer_list<int> calls) {
    for (const int call : calls) rule(SCMP_ACT_ALLOW, call, {});
  };
  // Descriptors it was given or made, memory, time, and ending.
  allow({SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(pread64), SCMP_SYS(pwrite64), SCMP_SYS(readv),
         SCMP_SYS(writev), SCMP_SYS(sendto), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat),
         SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mprotect),
         SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(set_robust_list),
         SCMP_SYS(rseq), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(getrandom),
         SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
         SCMP_SYS(gettimeofday), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid), SCMP_SYS(geteuid),
         SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
         SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(getrusage), SCMP_SYS(sysinfo)});
  // Memory the data limit counts, and no other: private anonymous mappings that do not grow
  // down. A shared one, a file's (its memfds' again) or one moved or copied by mremap would hold
  // pages beside it; the C library's realloc copies where mremap fails.
  rule(SCMP_ACT_ALLOW, SCMP_SYS(mmap),
       {SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_TYPE | MAP_ANONYMOUS | MAP_GROWSDOWN, MAP_PRIVATE | MAP_ANONYMOUS)});
  // The memfds it holds are sealed at their size: this allocates no more than they hold.
  allow({SCMP_SYS(fallocate)});
  // The descriptor flags the codecs and the C library use; no owner, signal or O_ASYNC, through
  // which a hang-up would signal any process the user runs.
  for (const int command : {F_GETFD, F_SETFD, F_GETFL, F_DUPFD_CLOEXEC}) {
    rule(SCMP_ACT_ALLOW, SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, unsigned(command))});
  }
  rule(SCMP_ACT_ALLOW, SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_SETFL), SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, 0)});
  // Its pixels sealed against writing once they are written: a seal only takes away.
  rule(SCMP_ACT_ALLOW, SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_ADD_SEALS)});
  // Threads of its own, as the C library makes them, and nothing more: a clone that makes no
  // thread would be a new process, and one with CLONE_VFORK leaves its caller in a wait that no
  // stop reaches, so that a decoder that hung up could not be told from one that was ending.
  rule(SCMP_ACT_ALLOW, SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, kCloneFlags & ~kThreadIdFlags, kThreadFlags)});
  // clone3 passes its flags in memory, out of a filter's sight: the C library falls back to clone.
  rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), {});
  // Its own limits may be read (the C library asks for process 0), not raised, and no other
  // process's read.
  rule(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
  // The calling thread's robust list alone: another process's would give away where its C
  // library lies, wherever neither Landlock nor a user namespace keeps the decoder out of it.
  rule(SCMP_ACT_ALLOW, SCMP_SYS(get_robust_list), {SCMP_A0(SCMP_CMP_EQ, 0)});
  // A path in memory is out of a filter's sight: stat is caught (statThroughDescriptor), and
  // statx, which the C library's own statx falls back from, is said not to exist.
  rule(SCMP_ACT_TRAP, SCMP_SYS(newfstatat), {});
  rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(statx), {});
  if (pathOpening) {
    rule(SCMP_ACT_ALLOW, SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, kNotOnlyReading, O_RDONLY)});
  }
  if (ok) return filter;
  ::seccomp_release(filter);
  return nullptr;
}

// The filter as the kernel takes it, through a memfd: this version of the library exports only to
// a descriptor.
bool compile(bool pathOpening, CompiledFilter& compiled) {
  scmp_filter_ctx filter = buildFilter(pathOpening);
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

// newfstatat caught by the filter: done as fstat when it names a descriptor alone (an empty path
// with AT_EMPTY_PATH), refused otherwise. The path is not followed, so what it says may change
// under another thread without effect.
void statThroughDescriptor(int, siginfo_t* info, void* context) {
  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  long result = -EPERM;
  const auto* path = reinterpret_cast<const char*>(registers[REG_RSI]);
  const bool descriptorAlone = (registers[REG_R10] & AT_EMPTY_PATH) && (!path || path[0] == '\0');
  if (info->si_syscall == SYS_newfstatat && descriptorAlone) {
    const int saved = errno;
    result = ::syscall(SYS_fstat, int(registers[REG_RDI]), reinterpret_cast<struct stat*>(registers[REG_RDX]));
    if (result < 0) result = -errno;
    errno = saved;
  }
  registers[REG_RAX] = result;
}

}  // namespace

bool compileSystemCallFilters() { return compile(false, g_filters[0]) && compile(true, g_filters[1]); }

bool installSystemCallFilter(bool pathOpening) {
  CompiledFilter& compiled = g_filters[pathOpening ? 1 : 0];
  if (compiled.program.empty() && !compile(pathOpening, compiled)) return false;
  struct sigaction trap {};
  trap.sa_sigaction = statThroughDescriptor;
  trap.sa_flags = SA_SIGINFO;
  const sock_fprog program{static_cast<unsigned short>(compiled.program.size()), compiled.program.data()};
  return ::sigaction(SIGSYS, &trap, nullptr) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

}  // namespace imageio::detail
