#pragma once
// The decoder helper of this process (tamlivo-decode, a child of it) stalled on demand, as the
// system may stall it (SIGSTOP), and going on again at resume() or when the object goes. Pictures
// handed to it meanwhile wait, until the wall limit it sets (TAMLIVO_DECODER_TEST_LIMITS). Link
// imageio.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ImageDecoder.h"
#include "ImageEncoder.h"
#include "TempDir.h"

namespace test {

// How long the tests keep the helper stalled while something waits for a decode; the wall limit
// they set ends a decode three times as old, so that code waiting for one on the window's thread
// fails in seconds.
inline constexpr int kStallMs = 3000;
// A window's loop that sleeps this long between two turns waits on something: a wait for the
// stalled helper lasts the whole stall. Its own sleeps (until its next timer, for a reply of a busy
// X server) last milliseconds, a few hundred at most on a machine loaded four times over.
inline constexpr double kLoopWaitMs = kStallMs / 3.0;

class StalledDecoder {
 public:
  StalledDecoder() {
    setenv("TAMLIVO_DECODER_TEST_LIMITS", ("wall=" + std::to_string(3 * kStallMs)).c_str(), 1);
    startHelper();
    m_helpers = helpers();
  }
  ~StalledDecoder() {
    resume();
    unsetenv("TAMLIVO_DECODER_TEST_LIMITS");
  }
  StalledDecoder(const StalledDecoder&) = delete;
  StalledDecoder& operator=(const StalledDecoder&) = delete;

  // False when no helper runs to stall.
  bool stall() {
    for (const pid_t helper : m_helpers) ::kill(helper, SIGSTOP);
    m_stalled = !m_helpers.empty();
    return m_stalled;
  }
  void resume() {
    if (!std::exchange(m_stalled, false)) return;
    for (const pid_t helper : m_helpers) ::kill(helper, SIGCONT);
  }

 private:
  // The helper starts with the first picture it is handed.
  static void startHelper() {
    const TempDir dir;
    imageio::Image dot{1, 1, {1, 2, 3, 255}};
    std::vector<std::uint8_t> png;
    imageio::encodeImage(dot, "png", png);
    const std::filesystem::path path = dir / "dot.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    imageio::Image decoded;
    imageio::readImage(path, decoded);
  }

  // This process's children named tamlivo-decode.
  static std::vector<pid_t> helpers() {
    std::vector<pid_t> found;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(process.path() / "stat");
      std::string pid, name, state;
      pid_t parent = 0;
      if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name == "(tamlivo-decode)")
        found.push_back(pid_t(std::stoi(pid)));
    }
    return found;
  }

  std::vector<pid_t> m_helpers;
  bool m_stalled = false;
};

}  // namespace test
