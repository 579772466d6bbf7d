/*
 * Runs and times peer programs and reduces their timings to figures. findPeer searches PATH for an
 * executable, and runTimed spawns it directly with a trimmed environment and silenced standard
 * streams, returning wall seconds. median and percentile each sort their own copy of the values.
 * usableCores and loadAverage describe the machine the figures were taken on.
 */
#include "PeerProgram.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>

extern char** environ;

namespace bench {

std::string findPeer(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  // Splitting on ':' yields empty entries for "::" or a leading or trailing colon; they are
  // skipped rather than read as the current folder.
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  // The set, guarded by the mutex, makes the missing-program message print once per name even when
  // several benchmarks ask concurrently.
  static std::mutex mutex;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(mutex);
  if (told.insert(name).second)
    std::fprintf(stderr, "%s is not on PATH: its ratios are skipped. Install the peers with scripts/install-deps --bench\n",
                 name.c_str());
  return {};
}

double runTimed(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // An inherited entry is dropped when an extra entry starts with the same "NAME=", so the extra
    // one wins, e.g. inherited "LANG=x" yields to a supplied "LANG=C".
    const bool replaced = std::any_of(environment.begin(), environment.end(),
                                      [&](const std::string& x) { return x.compare(0, name.size() + 1, name + "=") == 0; });
    if (name != "DISPLAY" && !replaced) env.push_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, so process creation counts in the seconds.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn, unlike posix_spawnp, does no PATH search, which is why argv[0] must be a full
  // path.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1.0;
  int status = 0;
  // An interrupted wait is retried; any other wait failure reports -1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1.0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

double median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For an even count the two middle values are averaged, e.g. {4,1,3,2} sorts to {1,2,3,4} giving
  // 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  // Nearest rank: p=0.9 over 10 values gives rank 9, values[8]; p=0 gives rank 0, clamped to 1,
  // the smallest.
  const std::size_t rank = static_cast<std::size_t>(std::ceil(p * values.size()));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failed affinity query counts as one core, and the result is never below 1.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

double loadAverage() {
  double load[1] = {0.0};
  // NaN unless exactly one sample was read.
  return getloadavg(load, 1) == 1 ? load[0] : std::nan("");
}

}  // namespace bench
