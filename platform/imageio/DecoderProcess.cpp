#include "DecoderProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "DecoderLauncher.h"
#include "DecoderLimits.h"

namespace imageio::detail {
namespace {

using Reason = Refusal::Reason;
using Clock = std::chrono::steady_clock;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

// What the job socket told, up to the decoder's end or the wall limit.
struct JobStory {
  bool memoryRefused = false, answered = false, ended = false, timedOut = false, launchFailed = false;
  JobRecord answer, end;
};

JobStory follow(int job, unsigned wallMilliseconds) {
  JobStory story;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wallMilliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched{job, POLLIN, 0};
    const int ready = left > 0 ? ::poll(&watched, 1, int(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return story.timedOut = true, story;
    JobRecord record;
    const ssize_t n = ::recv(job, &record, sizeof record, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return story;  // the helper went without a word
    if (n != ssize_t(sizeof record)) continue;
    switch (record.kind) {
      case JobRecordKind::MemoryRefused: story.memoryRefused = true; break;
      // The pixels are all there: what the decoder does on its way out changes nothing of them.
      case JobRecordKind::Answer: story.answered = true, story.answer = record; return story;
      case JobRecordKind::End: story.ended = true, story.end = record; return story;
      case JobRecordKind::LaunchFailed: story.launchFailed = true, story.end = record; return story;
    }
  }
}

// The answer holds only where it fits what the decoder left: a reply that does not is a failure.
bool fits(const JobRecord& answer, const DecodedPixels& pixels) {
  if (answer.width < 1 || answer.height < 1 || answer.fullWidth < 1 || answer.fullHeight < 1) return false;
  const std::uint64_t count = std::uint64_t(answer.width) * std::uint64_t(answer.height);
  return count <= kMaxPixels && pixels.size() == count * 4;
}

// The signals that end a process from outside it: the system's out-of-memory killer, a user's
// kill, a session ending. A decoder's own faults (SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, a
// refused system call's SIGSYS) say the file is likely damaged.
bool sentFromOutside(int signal) {
  return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

Reason reasonOf(const JobStory& story, const DecodedPixels& pixels, const DecoderLimits& limits) {
  if (story.answered) return fits(story.answer, pixels) ? Reason::None : Reason::DecoderFailed;
  const int status = story.end.status;
  if (story.memoryRefused) return Reason::MemoryLimit;
  if (story.timedOut) return Reason::TimeLimit;
  if (!story.ended) return Reason::DecoderFailed;
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const bool outOfCpu = story.end.cpuMicroseconds >= std::uint64_t(limits.cpuSeconds) * 1000000;
    if (signal == SIGXCPU || (signal == SIGKILL && outOfCpu)) return Reason::TimeLimit;
    return sentFromOutside(signal) ? Reason::DecoderKilled : Reason::DecoderFailed;
  }
  if (WEXITSTATUS(status) == kUndecodableExit) return Reason::Undecodable;
  return Reason::DecoderFailed;
}

}  // namespace

HelperDecode decodeInHelper(int source, bool rawRoute, PixelLayout layout, int fitSide) {
  HelperDecode result;
  const DecoderLimits limits = decoderLimits();
  Descriptor pixels(::memfd_create("decoded", MFD_CLOEXEC));
  int ends[2];
  if (pixels.get() < 0 || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    result.refusal = {.reason = Reason::SystemError, .error = errno};
    return result;
  }
  Descriptor job(ends[0]), far(ends[1]);
  LaunchRecord record{.fitSide = fitSide, .cpuSeconds = limits.cpuSeconds, .memoryBytes = limits.memoryBytes};
  const auto flag = [](bool on, LaunchFlag bit) { return on ? std::uint32_t(bit) : 0u; };
  record.flags = flag(rawRoute, kLaunchRawRoute) | flag(layout.bottomRowFirst, kLaunchBottomRowFirst) |
                 flag(layout.premultiplied, kLaunchPremultiplied) | flag(limits.abort, kLaunchAbort);
  DecoderLauncher& launcher = DecoderLauncher::instance();
  JobStory story;
  for (int attempt = 0;; ++attempt) {
    const std::uint64_t helper = launcher.launch(record, source, pixels.get(), far.get());
    if (helper == 0) {
      const int error = errno;
      std::fprintf(stderr, "image decoder not started: %s\n", std::strerror(error));
      result.refusal = {.reason = Reason::NoDecoder, .error = error};
      return result;
    }
    ::close(far.release());  // the helper holds it now: its end is the decoder's end
    story = follow(job.get(), limits.wallMilliseconds);
    // A helper that ended as it was handed the picture (killed from outside) decoded nothing of
    // it: the picture goes to the next one, once.
    const bool unheard = !story.ended && !story.answered && !story.memoryRefused && !story.timedOut;
    if (!unheard || attempt > 0 || !launcher.lost(helper)) break;
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) break;
    job.reset(ends[0]);
    far.reset(ends[1]);
  }
  DecodedPixels decoded(pixels.release());
  const Reason reason = story.launchFailed ? Reason::DecoderFailed : reasonOf(story, decoded, limits);
  // Closing the job socket ends a decoder still running: the helper kills it.
  ::close(job.release());
  result.refusal = {.reason = reason};
  if (reason == Reason::MemoryLimit) result.refusal.limit = limits.memoryBytes;
  if (reason != Reason::None) {
    if (reason != Reason::Undecodable) std::fprintf(stderr, "image refused: the decoder %s\n",
                                                    reason == Reason::MemoryLimit     ? "ran out of memory"
                                                    : reason == Reason::TimeLimit     ? "ran out of time"
                                                    : reason == Reason::DecoderKilled ? "was ended from outside"
                                                                                      : "failed");
    return result;
  }
  result.width = story.answer.width;
  result.height = story.answer.height;
  result.fullWidth = story.answer.fullWidth;
  result.fullHeight = story.answer.fullHeight;
  result.pixels = std::move(decoded);
  return result;
}

}  // namespace imageio::detail
