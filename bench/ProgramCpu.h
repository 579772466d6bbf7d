#pragma once
// The CPU time of a running program, read from /proc: for benchmarks that start a program (another
// build, say) and cannot look inside it. Its threads are told apart by what they do: the main
// thread, Mesa's rasteriser threads ("llvmpipe-N", which draw the window's frames and the GPU
// filters alike), the others (the focus worker, the import's thread, Qt's own), and the
// processes it started, with theirs (the decoder's). Linux only; not thread-safe.

#include <sys/types.h>

#include <map>

namespace bench {

class ProgramCpu {
 public:
  struct Seconds {
    double main = 0, rasteriser = 0, other = 0, children = 0;
    double own() const { return main + rasteriser + other; }
  };

  explicit ProgramCpu(pid_t pid);

  // CPU seconds used since the previous call, or since construction.
  Seconds next();

 private:
  pid_t m_pid;
  std::map<pid_t, double> m_threads, m_children;  // CPU seconds so far, by id
};

}  // namespace bench
