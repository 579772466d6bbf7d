#include "DecoderProcess.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "DecoderLauncher.h"
#include "DecoderLimits.h"
#include "HeaderJudgement.h"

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

// Memory for exactly the pixels the program judged, which the decoder can neither grow nor
// shrink: whatever it allocates there is counted here first. Further seals are left to the
// decoder, which seals its pixels against writing once it has written them.
int sealedMemory(std::uint64_t bytes) {
  const int fd = ::memfd_create("decoded", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (::ftruncate(fd, off_t(bytes)) == 0 && ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) == 0) {
    return fd;
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// What the job and report sockets told, up to the decoder's end or the wall limit.
struct JobStory {
  bool memoryRefused = false, answered = false, ended = false, timedOut = false, launchFailed = false;
  bool stalled = false;      // the decoder's end was not told in time
  bool hangUpHeard = false;  // the helper said it heard of the job socket's hang-up: it answers
  bool helperGone = false;   // the report socket hung up without a word
  bool ranOn = false;        // the decoder hung up its job socket and ran on: the helper ended it
  JobRecord answer;
  ReportRecord end;
};

// Reads the decoder's records first: an answer it gave before it ended is taken whatever the
// report that follows says. A job socket that hangs up with no answer is told to the helper, which
// says it heard and ends a decoder that hung it up and runs on; it then has as long to tell the
// decoder's end as it has to take a launch.
JobStory follow(int job, int report, unsigned wallMilliseconds) {
  JobStory story;
  const Clock::time_point wall = Clock::now() + std::chrono::milliseconds(wallMilliseconds);
  Clock::time_point deadline = wall;
  bool jobHungUp = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched[] = {{jobHungUp ? -1 : job, POLLIN, 0}, {report, POLLIN, 0}};
    const int ready = left > 0 ? ::poll(watched, 2, int(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return story;
    if (ready == 0) {
      if (deadline < wall) story.stalled = true;
      else story.timedOut = true;
      return story;
    }
    if (watched[0].revents) {
      JobRecord record;
      const ssize_t n = ::recv(job, &record, sizeof record, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        jobHungUp = true;
        const ProgramRecord hungUp{ProgramRecordKind::JobHungUp};
        (void)::send(report, &hungUp, sizeof hungUp, MSG_NOSIGNAL | MSG_DONTWAIT);
        deadline = std::min(wall, Clock::now() + std::chrono::milliseconds(DecoderLauncher::kAcceptMilliseconds));
        continue;
      }
      if (n != ssize_t(sizeof record)) continue;
      switch (record.kind) {
        case JobRecordKind::MemoryRefused: story.memoryRefused = true; break;
        // Its last word. It may still run and write for a while: its pixels are taken only if it
        // sealed them against writing before it answered (decodeInHelper).
        case JobRecordKind::Answer:
        case JobRecordKind::Identified: story.answered = true, story.answer = record; return story;
      }
      continue;
    }
    ReportRecord record;
    const ssize_t n = ::recv(report, &record, sizeof record, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return story.helperGone = true, story;  // only the helper holds it
    if (n != ssize_t(sizeof record)) continue;
    switch (record.kind) {
      case ReportRecordKind::Ended: story.ended = true, story.end = record; return story;
      case ReportRecordKind::EndedRunningOn: story.ended = story.ranOn = true, story.end = record; return story;
      case ReportRecordKind::LaunchFailed: story.launchFailed = true, story.end = record; return story;
      case ReportRecordKind::HangUpHeard: story.hangUpHeard = true; break;
    }
  }
}

// The signals that end a process from outside it: the system's out-of-memory killer, a user's
// kill, a session ending. A decoder's own faults (SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, a
// refused system call's SIGSYS) say the file is likely damaged.
bool sentFromOutside(int signal) {
  return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

// Whether the kernel can confine a decoder's paths at all.
bool kernelHasLandlock() {
  return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

// Why a decoder that gave no answer gave none, from what the helper saw of its end. Its exit
// status is its own to choose: the one for a format it could not confine is believed only of
// such a format where it could not be confined.
Reason reasonOf(const JobStory& story, const DecoderLimits& limits, bool readByPath) {
  const int status = story.end.status;
  if (story.launchFailed) return Reason::DecoderFailed;
  if (story.memoryRefused) return Reason::MemoryLimit;
  if (story.timedOut) return Reason::TimeLimit;
  if (story.stalled) return Reason::DecoderStalled;
  // One that hung up its job socket and ran on answered nothing that fits.
  if (!story.ended || story.ranOn) return Reason::DecoderFailed;
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const bool outOfCpu = story.end.cpuMicroseconds >= std::uint64_t(limits.cpuSeconds) * 1000000;
    if (signal == SIGXCPU || (signal == SIGKILL && outOfCpu)) return Reason::TimeLimit;
    return sentFromOutside(signal) ? Reason::DecoderKilled : Reason::DecoderFailed;
  }
  if (WEXITSTATUS(status) == kUndecodableExit) return Reason::Undecodable;
  const bool unconfinable = readByPath && (limits.withoutLandlock || !kernelHasLandlock());
  if (WEXITSTATUS(status) == kUnconfinedExit && unconfinable) return Reason::Unconfined;
  return Reason::DecoderFailed;
}

// One launch followed to its end: the picture is handed to another helper, once, when the one
// it went to ended as it was handed it (killed from outside) and decoded nothing of it. A helper
// is replaced only for its own silence: when it told nothing of a decoder's end, not even that it
// heard the hang-up. A decoder's doing alone, whatever it is, ends no other decode.
struct Job {
  JobStory story;
  Refusal refusal{.reason = Reason::None};  // NoDecoder or SystemError when no decoder ran
};

// The program's ends and the helper's of a launch's two sockets.
struct LaunchSockets {
  Descriptor job, report, jobFar, reportFar;
};

bool makeSockets(LaunchSockets& sockets) {
  int job[2], report[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, job) != 0) return false;
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report) != 0) {
    const int error = errno;
    ::close(job[0]);
    ::close(job[1]);
    errno = error;
    return false;
  }
  sockets.job.reset(job[0]);
  sockets.jobFar.reset(job[1]);
  sockets.report.reset(report[0]);
  sockets.reportFar.reset(report[1]);
  return true;
}

// Each try gets pixels of its own (pixelBytes of sealedMemory, in pixels): a decoder killed with
// its helper may have sealed its own against writing.
Job run(const LaunchRecord& record, int source, std::uint64_t pixelBytes, Descriptor& pixels,
        const DecoderLimits& limits) {
  Job result;
  LaunchSockets sockets;
  DecoderLauncher& launcher = DecoderLauncher::instance();
  for (int attempt = 0;; ++attempt) {
    pixels.reset(sealedMemory(pixelBytes));
    if (pixels.get() < 0 || !makeSockets(sockets)) {
      result.refusal = {.reason = Reason::SystemError, .error = errno};
      return result;
    }
    const std::uint64_t helper =
        launcher.launch(record, source, pixels.get(), sockets.jobFar.get(), sockets.reportFar.get());
    if (helper == 0) {
      const int error = errno;
      std::fprintf(stderr, "image decoder not started: %s\n", std::strerror(error));
      result.refusal = {.reason = Reason::NoDecoder, .error = error};
      return result;
    }
    // The helper holds them now: the job socket's end is the decoder's end.
    sockets.jobFar.reset(-1);
    sockets.reportFar.reset(-1);
    result.story = follow(sockets.job.get(), sockets.report.get(), limits.wallMilliseconds);
    const JobStory& story = result.story;
    if (story.stalled && !story.hangUpHeard) {
      std::fprintf(stderr, "image decoder: the helper told nothing of a decoder's end in time, it is replaced\n");
      launcher.replace(helper);
    }
    if (!story.helperGone || story.memoryRefused || attempt > 0) break;
    launcher.replace(helper);
  }
  // Closing the report socket (here) ends a decoder still running: the helper kills it.
  return result;
}

LaunchRecord launchRecord(std::uint32_t flags, int fitSide, const DecoderLimits& limits) {
  if (limits.abort) flags |= kLaunchAbort;
  if (limits.withoutLandlock) flags |= kLaunchWithoutLandlock;
  return {.flags = flags, .fitSide = fitSide, .cpuSeconds = limits.cpuSeconds, .memoryBytes = limits.memoryBytes};
}

void logRefusal(Reason reason) {
  if (reason == Reason::Undecodable || reason == Reason::None) return;
  std::fprintf(stderr, "image refused: the decoder %s\n",
               reason == Reason::MemoryLimit      ? "ran out of memory"
               : reason == Reason::TimeLimit      ? "ran out of time"
               : reason == Reason::DecoderKilled  ? "was ended from outside"
               : reason == Reason::DecoderStalled ? "stopped answering"
                                                  : "failed");
}

bool sameSize(int width, int height, std::uint64_t judgedWidth, std::uint64_t judgedHeight) {
  return std::uint64_t(width) == judgedWidth && std::uint64_t(height) == judgedHeight;
}

// The answer holds only for the picture that was judged, as it was fitted, or turned a quarter
// where its header's orientation turns it, in memory that holds it whole; any other answer is a
// failure.
bool answeredAsJudged(const JobRecord& answer, const JudgedPicture& picture, const Fit& fit,
                      const DecodedPixels& pixels) {
  const PixelSize& judged = picture.size;
  const bool straight = sameSize(answer.fullWidth, answer.fullHeight, judged.width, judged.height) &&
                        sameSize(answer.width, answer.height, fit.width, fit.height);
  const bool turned = picture.turns && sameSize(answer.fullWidth, answer.fullHeight, judged.height, judged.width) &&
                      sameSize(answer.width, answer.height, fit.height, fit.width);
  const std::uint64_t bytes = std::uint64_t(fit.width) * std::uint64_t(fit.height) * 4;
  if ((straight || turned) && pixels.size() == bytes) return true;
  std::fprintf(stderr, "image refused: the decoder answered %d x %d of %d x %d, the header declares %llu x %llu\n",
               answer.width, answer.height, answer.fullWidth, answer.fullHeight,
               static_cast<unsigned long long>(judged.width), static_cast<unsigned long long>(judged.height));
  return false;
}

// The pixels are taken only once they can no longer change, which the decoder cannot promise:
// sealed against writing, as the kernel seals memory only when no writable mapping of it is left.
// The decoder gives up its mapping and seals them before it answers; an answer with pixels it
// could still write is a failure.
bool writableNoMore(const DecodedPixels& pixels) {
  if (pixels.sealedAgainstWriting()) return true;
  std::fprintf(stderr, "image refused: the decoder answered with pixels it could still write\n");
  return false;
}

}  // namespace

HelperDecode decodeInHelper(int source, const JudgedPicture& picture, PixelLayout layout, int fitSide) {
  HelperDecode result;
  const DecoderLimits limits = decoderLimits();
  const PixelSize& judged = picture.size;
  if (!withinPixelCap(judged.width, judged.height)) return result;
  const Fit fit = fitSize(int(judged.width), int(judged.height), fitSide);
  const auto flag = [](bool on, LaunchFlag bit) { return on ? std::uint32_t(bit) : 0u; };
  const LaunchRecord record = launchRecord(flag(picture.rawRoute, kLaunchRawRoute) |
                                               flag(layout.bottomRowFirst, kLaunchBottomRowFirst) |
                                               flag(layout.premultiplied, kLaunchPremultiplied),
                                           fitSide, limits);
  Descriptor memory;
  const Job job = run(record, source, std::uint64_t(fit.width) * std::uint64_t(fit.height) * 4, memory, limits);
  DecodedPixels pixels(memory.release());
  if (job.refusal.reason != Reason::None) {
    result.refusal = job.refusal;
    return result;
  }
  const JobStory& story = job.story;
  Reason reason = story.answered ? Reason::DecoderFailed : reasonOf(story, limits, picture.readByPath);
  if (story.answered && story.answer.kind == JobRecordKind::Answer &&
      answeredAsJudged(story.answer, picture, fit, pixels) && writableNoMore(pixels)) {
    reason = Reason::None;
  }
  result.refusal = {.reason = reason};
  if (reason == Reason::MemoryLimit) result.refusal.limit = limits.memoryBytes;
  logRefusal(reason);
  if (reason != Reason::None) return result;
  result.width = story.answer.width;
  result.height = story.answer.height;
  result.fullWidth = story.answer.fullWidth;
  result.fullHeight = story.answer.fullHeight;
  result.pixels = std::move(pixels);
  return result;
}

RawIdentification identifyInHelper(int source, bool readByPath) {
  RawIdentification result;
  const DecoderLimits limits = decoderLimits();
  Descriptor memory;
  const Job job = run(launchRecord(kLaunchIdentify, 0, limits), source, 0, memory, limits);
  if (job.refusal.reason != Reason::None) {
    result.refusal = job.refusal;
    return result;
  }
  const JobStory& story = job.story;
  const JobRecord& answer = story.answer;
  Reason reason = story.answered ? Reason::DecoderFailed : reasonOf(story, limits, readByPath);
  if (story.answered && answer.kind == JobRecordKind::Identified && answer.width >= 0 && answer.height >= 0) {
    reason = Reason::None;
    if (answer.width > 0 || answer.height > 0) {
      result.size = PixelSize{std::uint64_t(answer.width), std::uint64_t(answer.height), 3};
      if (!withinPixelCap(result.size->width, result.size->height)) reason = Reason::Undecodable;
    }
  }
  result.refusal = {.reason = reason};
  if (reason == Reason::MemoryLimit) result.refusal.limit = limits.memoryBytes;
  logRefusal(reason);
  return result;
}

}  // namespace imageio::detail
