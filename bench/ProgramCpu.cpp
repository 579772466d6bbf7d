/*
 * Tracks a process's CPU from /proc as increments between calls to next(). Each reading sums utime
 * and stime per thread and per descendant process. The last total for each id is kept in m_threads
 * or m_children, so a call returns only what was used since the previous call. The constructor
 * takes one reading, so the caller's first next() covers only time since construction. Thread time
 * is split three ways: the thread whose id equals the pid, threads named with the "llvmpipe"
 * prefix, and all other threads.
 */
#include "ProgramCpu.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bench {
namespace {

struct Stat {
  std::string name;
  double seconds = -1;
};

// utime + stime of one /proc stat file, and the name in it.
Stat readStat(const std::string& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind picks the last ')', so a name that itself contains ')' stays whole.
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
  double ticks = 0;
  // Fewer than 13 fields fail the stream and give seconds -1, which callers skip. Ticks are
  // divided by clock ticks per second, e.g. 150+50 ticks at 100 per second is 2.0 s.
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i >= 12) ticks += std::stod(field);
  if (!fields) return {};
  return {text.substr(open + 1, close - open - 1), ticks / double(sysconf(_SC_CLK_TCK))};
}

std::vector<pid_t> threadsOf(pid_t pid) {
  std::vector<pid_t> ids;
  // A process that has exited gives no folder and so an empty list.
  if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.push_back(pid_t(std::stol(entry->d_name)));
    closedir(dir);
  }
  return ids;
}

void addDescendants(pid_t pid, std::vector<pid_t>& out) {
  for (pid_t tid : threadsOf(pid)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/children");
    // The recursion follows each child's own threads, so grandchildren are counted too.
    for (pid_t child; in >> child;) {
      out.push_back(child);
      addDescendants(child, out);
    }
  }
}

// Seconds used since the last reading of the id; all of them for an id not read before.
double grown(std::map<pid_t, double>& before, pid_t id, double now) {
  const auto [at, inserted] = before.try_emplace(id, 0.0);
  const double used = now - at->second;
  at->second = now;
  // A total below the last reading yields 0 rather than a negative increment.
  return used > 0 ? used : 0;
}

}  // namespace

ProgramCpu::ProgramCpu(pid_t pid) : m_pid(pid) { next(); }

ProgramCpu::Seconds ProgramCpu::next() {
  Seconds used;
  const std::string task = "/proc/" + std::to_string(m_pid) + "/task/";
  for (pid_t tid : threadsOf(m_pid)) {
    const Stat stat = readStat(task + std::to_string(tid) + "/stat");
    // A thread that exited between listing and reading has no readable stat and is skipped.
    if (stat.seconds < 0) continue;
    const double seconds = grown(m_threads, tid, stat.seconds);
    if (tid == m_pid)
      used.main += seconds;
    else if (stat.name.rfind("llvmpipe", 0) == 0)
      used.rasteriser += seconds;
    else
      used.other += seconds;
  }
  std::vector<pid_t> children;
  addDescendants(m_pid, children);
  for (pid_t child : children) {
    const Stat stat = readStat("/proc/" + std::to_string(child) + "/stat");
    if (stat.seconds >= 0) used.children += grown(m_children, child, stat.seconds);
  }
  return used;
}

}  // namespace bench
