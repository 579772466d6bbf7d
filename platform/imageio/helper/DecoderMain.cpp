// tamlivo-decode: decodes outside pictures for the program, one process a picture. The program
// starts it once with its control socket on descriptor 3, no arguments and no environment; for each
// launch it forks a decoder (DecoderChild.cpp) and, once that has ended, tells the launch's report
// socket how, which the decoder never holds; it ends one that hangs up its job socket and runs on,
// and ends the decoders of pictures the program gave up. No decoder's doing holds it up: it waits
// on nothing but its sockets, its children and the bound of a stop. Forking this process costs
// milliseconds where starting a program that loads the codecs' hundred and more libraries costs a
// tenth of a second or more; no picture is ever read here, so every decoder starts from the same
// clean state.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "DecoderChannel.h"
#include "DecoderChild.h"
#include "DecoderSandbox.h"
#include "InProcessDecoder.h"

namespace {

using imageio::detail::ControlRecord;
using imageio::detail::ControlRecordKind;
using imageio::detail::LaunchRecord;
using imageio::detail::ProgramRecord;
using imageio::detail::ProgramRecordKind;
using imageio::detail::ReportRecord;
using imageio::detail::ReportRecordKind;
using Clock = std::chrono::steady_clock;

// How long a decoder that hung up its job socket has to stop (judgeHangUp). A stop takes
// microseconds; a decoder that has not stopped by then is ended all the same.
constexpr std::chrono::milliseconds kStopBound(100);

struct Launch {
  LaunchRecord record;
  std::vector<int> fds;
};

enum class Received { Nothing, Launch, OutOfForm, Gone };

// One launch from the control socket. A record out of form keeps its descriptors from the
// decoders: they are closed and nothing is launched.
Received receive(int control, Launch& launch) {
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * 4)];
  iovec data{&launch.record, sizeof launch.record};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = space;
  message.msg_controllen = sizeof space;
  const ssize_t n = ::recvmsg(control, &message, MSG_CMSG_CLOEXEC);
  if (n < 0 && errno == EINTR) return Received::Nothing;
  if (n <= 0) return Received::Gone;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const int* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
    launch.fds.insert(launch.fds.end(), fds, fds + count);
  }
  const bool wellFormed = n == ssize_t(sizeof launch.record) && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) &&
                          launch.record.magic == imageio::detail::kLaunchMagic && launch.fds.size() == 4;
  if (wellFormed) return Received::Launch;
  for (const int fd : launch.fds) ::close(fd);
  return Received::OutOfForm;
}

bool say(int control, ControlRecordKind kind) {
  const ControlRecord record{kind};
  return ::send(control, &record, sizeof record, MSG_NOSIGNAL) == ssize_t(sizeof record);
}

// A launch's one report, and its socket closed. What the program said on it and was not read would
// reset the program's end as it closes, before the program read the report: no more may come, and
// what came is read first.
void tellLast(int report, const ReportRecord& record) {
  ::shutdown(report, SHUT_RD);
  ProgramRecord unread;
  while (::recv(report, &unread, sizeof unread, MSG_DONTWAIT) > 0) {
  }
  (void)::send(report, &record, sizeof record, MSG_NOSIGNAL);
  ::close(report);
}

class Launcher {
 public:
  Launcher(int control, int signals) : m_control(control), m_signals(signals) {}

  [[noreturn]] void run() {
    for (;;) {
      std::vector<pollfd> watched{{m_control, POLLIN, 0}, {m_signals, POLLIN, 0}};
      for (const auto& [pid, decoder] : m_jobs) watched.push_back({decoder.report, POLLIN, 0});
      if (::poll(watched.data(), watched.size(), untilTheNextStopBound()) < 0 && errno != EINTR) end();
      endThoseNotStopped();
      if (watched[1].revents) reap();
      for (std::size_t i = 2; i < watched.size(); ++i) {
        if (watched[i].revents) hear(watched[i].fd);
      }
      if (watched[0].revents && !launchOne()) end();
    }
  }

 private:
  // A decoder running, or ended and not reaped yet.
  struct Decoder {
    int report = -1;  // its report socket; -1 once the program has given it up
    // Once its job socket hung up (judgeHangUp): when it is ended if it has not stopped by then.
    std::optional<Clock::time_point> stopBy;
    bool ended = false;  // killed here once it hung up, stopped or not

    bool awaitsItsStop() const { return stopBy && !ended; }
  };

  bool launchOne() {
    Launch launch;
    const Received received = receive(m_control, launch);
    if (received == Received::Gone) return false;
    if (received == Received::Nothing) return true;
    // The program waits for this: a launcher that does not take its launches is replaced. It is
    // said once the decoder exists, so that a program that gives up on the picture at once finds
    // the decoder to end (its report socket's hang-up) rather than one forked after it looked.
    if (received == Received::OutOfForm) return say(m_control, ControlRecordKind::Accepted);
    const int source = launch.fds[0], pixels = launch.fds[1], job = launch.fds[2], report = launch.fds[3];
    const pid_t self = ::getpid();
    const pid_t pid = ::fork();
    // The decoder keeps the first three alone: its end hangs up its job socket.
    if (pid == 0) imageio::detail::runDecoder(launch.record, source, pixels, job, self);
    const int forkError = errno;
    ::close(source);
    ::close(pixels);
    ::close(job);
    if (pid < 0) {
      tellLast(report, {.kind = ReportRecordKind::LaunchFailed, .status = forkError});
    } else {
      m_jobs[pid].report = report;
    }
    return say(m_control, ControlRecordKind::Accepted);
  }

  void reap() {
    signalfd_siginfo info;
    while (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) {
    }
    for (auto& [pid, decoder] : m_jobs) {
      siginfo_t stopped{};
      if (decoder.awaitsItsStop() && ::waitid(P_PID, id_t(pid), &stopped, WSTOPPED | WNOHANG) == 0 &&
          stopped.si_pid == pid) {
        endHungUp(pid, decoder);
      }
    }
    for (;;) {
      int status = 0;
      rusage usage{};
      const pid_t pid = ::wait4(-1, &status, WNOHANG, &usage);
      if (pid <= 0) return;
      const auto job = m_jobs.find(pid);
      if (job == m_jobs.end()) continue;
      const auto micros = [](const timeval& t) { return std::uint64_t(t.tv_sec) * 1000000 + std::uint64_t(t.tv_usec); };
      const Decoder& decoder = job->second;
      // The kernel keeps the status of a process that was exiting already whatever is sent to it
      // after: one that died of the kill sent here was running on.
      const bool ranOn = decoder.ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      const auto kind = ranOn ? ReportRecordKind::EndedRunningOn : ReportRecordKind::Ended;
      if (decoder.report >= 0) {
        tellLast(decoder.report, {.kind = kind, .status = status,
                                  .cpuMicroseconds = micros(usage.ru_utime) + micros(usage.ru_stime)});
      }
      m_jobs.erase(job);
    }
  }

  // What the program says on a launch's report socket: that the job socket hung up with no
  // answer, or, as it closes the socket, that it has given up on the picture.
  void hear(int report) {
    const auto job =
        std::find_if(m_jobs.begin(), m_jobs.end(), [&](const auto& each) { return each.second.report == report; });
    if (job == m_jobs.end()) return;
    ProgramRecord record;
    const ssize_t n = ::recv(report, &record, sizeof record, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n == ssize_t(sizeof record) && record.kind == ProgramRecordKind::JobHungUp) {
      return judgeHangUp(job->first, job->second);
    }
    ::kill(job->first, SIGKILL);
    // Reaped as any other; the record it gets then goes nowhere.
    ::close(report);
    job->second.report = -1;
  }

  // A decoder's end hangs up its job socket, and so may the decoder itself, to run on unwatched
  // until the program gives it up. It is told that it was heard, so that it knows this helper
  // still answers, and the decoder is stopped: the kernel lets no process on its way out stop, so
  // one that stops ran on and is ended at once (reap). One that has not stopped within the bound
  // is ended too: a thread in a wait no stop reaches (a vfork's) would hold it up for good. Which
  // of these ran on its status tells (reap); one that was ending ends as it would have.
  void judgeHangUp(pid_t pid, Decoder& decoder) {
    const ReportRecord heard{.kind = ReportRecordKind::HangUpHeard};
    (void)::send(decoder.report, &heard, sizeof heard, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (decoder.stopBy) return;
    ::kill(pid, SIGSTOP);
    decoder.stopBy = Clock::now() + kStopBound;
  }

  void endHungUp(pid_t pid, Decoder& decoder) {
    ::kill(pid, SIGKILL);
    decoder.ended = true;
  }

  void endThoseNotStopped() {
    const Clock::time_point now = Clock::now();
    for (auto& [pid, decoder] : m_jobs) {
      if (decoder.awaitsItsStop() && *decoder.stopBy <= now) endHungUp(pid, decoder);
    }
  }

  // Milliseconds until the first hung-up decoder's bound, -1 for none.
  int untilTheNextStopBound() const {
    std::optional<Clock::time_point> first;
    for (const auto& [pid, decoder] : m_jobs) {
      if (decoder.awaitsItsStop() && (!first || *decoder.stopBy < *first)) first = decoder.stopBy;
    }
    if (!first) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - Clock::now()).count();
    return int(std::max<decltype(left)>(left, 0));
  }

  [[noreturn]] void end() {
    for (const auto& [pid, decoder] : m_jobs) ::kill(pid, SIGKILL);
    std::_Exit(EXIT_SUCCESS);
  }

  int m_control, m_signals;
  std::map<pid_t, Decoder> m_jobs;  // by pid
};

}  // namespace

namespace {

// Only the program starts this: its control socket is a pair made by its parent. Nothing else of
// the program is told, not even its pid, and the decoders can aim at nothing.
bool startedByTheProgram(int argc) {
  const int control = imageio::detail::kControlDescriptor;
  int type = 0;
  socklen_t length = sizeof type;
  if (argc != 1 || ::getsockopt(control, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET) {
    return false;
  }
  ucred peer{};
  length = sizeof peer;
  return ::getsockopt(control, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid == ::getppid();
}

}  // namespace

int main(int argc, char**) {
  // It ends with the program through its control socket, which the system closes when the
  // program ends: a parent-death signal would come when the thread that started it ends.
  if (!startedByTheProgram(argc)) return EXIT_FAILURE;
  if (::close_range(imageio::detail::kControlDescriptor + 1, ~0U, 0) != 0) return EXIT_FAILURE;
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  sigset_t children;
  sigemptyset(&children);
  sigaddset(&children, SIGCHLD);
  if (::sigprocmask(SIG_BLOCK, &children, nullptr) != 0) return EXIT_FAILURE;
  const int signals = ::signalfd(-1, &children, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) return EXIT_FAILURE;
  imageio::detail::configureCodecs();
  if (!imageio::detail::compileFilters()) return EXIT_FAILURE;
  if (!say(imageio::detail::kControlDescriptor, ControlRecordKind::Ready)) return EXIT_FAILURE;
  Launcher(imageio::detail::kControlDescriptor, signals).run();
}
