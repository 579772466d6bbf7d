#include "TaskCap.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace imageio::detail {
namespace {

constexpr uid_t kNobody = 65534;
constexpr rlim_t kSpareTasks = 4;

// A small file of /proc whole (4 KiB at most), empty when it cannot be read.
std::string readSmall(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

// Whether user 0 here is the machine's root, whom no task limit binds: not in a user namespace
// where 0 stands for another user. Taken to be when it cannot be told.
bool machineRoot() {
  std::istringstream map(readSmall("/proc/self/uid_map"));
  for (unsigned long long inside, outside, count; map >> inside >> outside >> count;) {
    if (inside == 0 && count > 0) return outside == 0;
  }
  return true;
}

// Root becomes nobody, and its groups and capabilities go with it. Where nobody does not exist
// (a user namespace that maps no such user), root is not the machine's and stays.
bool leaveRoot() {
  if (::getuid() != 0 && ::geteuid() != 0) return true;
  const bool left = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                    ::setresuid(kNobody, kNobody, kNobody) == 0;
  if (!left) return !machineRoot();
  // Nobody's other processes may not look into it: it holds the user's picture.
  return ::prctl(PR_SET_DUMPABLE, 0) == 0;
}

// The tasks of a user as RLIMIT_NPROC counts them, every thread of its processes; 0 when /proc
// cannot be read.
rlim_t tasksOf(uid_t user) {
  DIR* processes = ::opendir("/proc");
  if (!processes) return 0;
  rlim_t tasks = 0;
  while (const dirent* process = ::readdir(processes)) {
    if (process->d_name[0] < '1' || process->d_name[0] > '9') continue;
    const std::string status = readSmall(std::string("/proc/") + process->d_name + "/status");
    const char* uid = std::strstr(status.c_str(), "\nUid:");
    const char* threads = std::strstr(status.c_str(), "\nThreads:");
    if (uid && threads && std::strtoul(uid + 5, nullptr, 10) == user) tasks += std::strtoul(threads + 9, nullptr, 10);
  }
  ::closedir(processes);
  return tasks;
}

}  // namespace

rlim_t decoderTaskCap() {
  cpu_set_t allowed;
  long processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                          : ::sysconf(_SC_NPROCESSORS_ONLN);
  processors = std::max(processors, 1L);
  return 1 + 2 * rlim_t(processors - 1) + kSpareTasks;
}

bool capTasks(rlim_t cap) {
  if (!leaveRoot()) return false;
  rlim_t limit = cap;
  if (::unshare(CLONE_NEWUSER) != 0) {
    const rlim_t tasks = tasksOf(::getuid());
    if (tasks == 0) return false;
    limit = tasks + cap;
  }
  rlimit current{};
  if (::getrlimit(RLIMIT_NPROC, &current) != 0) return false;
  limit = std::min(limit, current.rlim_max);
  const rlimit capped{limit, limit};
  // Its own namespace gave it every capability there; decoding needs none.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  return ::setrlimit(RLIMIT_NPROC, &capped) == 0 && ::syscall(SYS_capset, &header, none) == 0;
}

}  // namespace imageio::detail
