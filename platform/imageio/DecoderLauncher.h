#pragma once
// The program's one decoder helper (tamlivo-decode), started with posix_spawn when the window shows
// (startInBackground) or at the first picture, and again whenever it has gone, stops taking
// launches or stops answering on a launch (DecoderProcess.cpp); each launch it is sent becomes a
// decoder process, and no decoder's doing has it replaced. The helper gets nothing of the program
// but its control socket: descriptors 0 to 2 on /dev/null, no argument, no environment. Any thread
// may call any of these.

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>

#include "DecoderChannel.h"

namespace imageio::detail {

class DecoderLauncher {
 public:
  static DecoderLauncher& instance();

  // Hands the helper a launch with the picture's open file, the memfd for its pixels and the far
  // ends of the job and report sockets, and waits until the helper takes it. A helper that does
  // not take it within kAcceptMilliseconds (kStartMilliseconds while it starts) is replaced, as is
  // one that has gone, once. Gives the helper's number (replace), or 0 with errno set when no helper
  // took the launch (ENOENT: no helper program found; ETIMEDOUT: none took it in time).
  std::uint64_t launch(const LaunchRecord& record, int source, int pixels, int job, int report);

  // Starts the helper on a thread of its own when none runs, and returns at once: its start
  // costs the first picture nothing once the window has shown.
  void startInBackground();

  // The helper that launch numbered has gone, or is stuck: it is ended and reaped unless it was
  // replaced already, and the next launch starts another.
  void replace(std::uint64_t helper);

  // Beside the running program, and nowhere else; empty when it is not there.
  static std::string helperPath();

  // Tests: the helper program started from now on, the running one ended; empty for the one
  // beside the program.
  static void useHelperForTests(std::string path);

  static constexpr int kAcceptMilliseconds = 5000;
  static constexpr int kStartMilliseconds = 15000;

 private:
  enum class Acceptance { Accepted, Gone, Silent };

  DecoderLauncher() = default;
  bool start();
  bool send(const LaunchRecord& record, int source, int pixels, int job, int report);
  Acceptance awaitAcceptance();
  void forget();

  std::mutex m_mutex;
  pid_t m_owner = -1;  // the process that started the helper: a forked child starts its own
  pid_t m_helper = -1;
  int m_control = -1;
  bool m_ready = false;  // the helper has said it takes launches
  std::uint64_t m_started = 0;  // helpers started, the running one's number
  std::string m_testHelper;
};

}  // namespace imageio::detail
