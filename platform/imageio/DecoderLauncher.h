#pragma once
// The program's one decoder helper (tamlivo-decode), started with posix_spawn at the first
// picture and again whenever it has gone; each launch it is sent becomes a decoder process. The
// helper gets nothing of the program but its control socket: descriptors 0 to 2 on /dev/null, no
// argument, no environment.

#include <mutex>
#include <string>
#include <sys/types.h>

#include "DecoderChannel.h"

namespace imageio::detail {

class DecoderLauncher {
 public:
  static DecoderLauncher& instance();

  // Hands the helper a launch with the picture's open file, the memfd for its pixels and the
  // job socket's far end; false with errno set when no helper runs or none could be started
  // (ENOENT: no helper program found).
  bool launch(const LaunchRecord& record, int source, int pixels, int job);

  // Whether the helper has ended since it was last sent a launch (its control socket hung up):
  // the next launch starts another.
  bool lost();

  // Beside the running program, and nowhere else; empty when it is not there.
  static std::string helperPath();

 private:
  DecoderLauncher() = default;
  bool start();
  bool send(const LaunchRecord& record, int source, int pixels, int job);
  void forget();

  std::mutex m_mutex;
  pid_t m_owner = -1;  // the process that started the helper: a forked child starts its own
  pid_t m_helper = -1;
  int m_control = -1;
};

}  // namespace imageio::detail
