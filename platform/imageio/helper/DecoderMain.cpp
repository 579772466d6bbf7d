// tamlivo-decode: decodes outside pictures for the program, one process a picture. The program
// starts it once with its control socket on descriptor 3, no arguments and no environment; for
// each launch it forks a decoder (DecoderChild.cpp) and, once that has ended, tells the launch's
// report socket how, which the decoder never holds. Forking this process costs milliseconds where
// starting a program that loads the codecs' hundred and more libraries costs a tenth of a second
// or more; no picture is ever read here, so every decoder starts from the same clean state.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "DecoderChannel.h"
#include "DecoderChild.h"
#include "DecoderSandbox.h"
#include "InProcessDecoder.h"

namespace {

using imageio::detail::ControlRecord;
using imageio::detail::ControlRecordKind;
using imageio::detail::LaunchRecord;
using imageio::detail::ReportRecord;
using imageio::detail::ReportRecordKind;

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

void tell(int report, const ReportRecord& record) { (void)::send(report, &record, sizeof record, MSG_NOSIGNAL); }

class Launcher {
 public:
  Launcher(int control, int signals) : m_control(control), m_signals(signals) {}

  [[noreturn]] void run() {
    for (;;) {
      std::vector<pollfd> watched{{m_control, POLLIN, 0}, {m_signals, POLLIN, 0}};
      for (const auto& [pid, report] : m_jobs) watched.push_back({report, POLLIN, 0});
      if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) end();
      if (watched[1].revents) reap();
      // The program closed a launch's report socket: it has given up on the picture.
      for (std::size_t i = 2; i < watched.size(); ++i) {
        if (watched[i].revents) stop(watched[i].fd);
      }
      if (watched[0].revents && !launchOne()) end();
    }
  }

 private:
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
      tell(report, {.kind = ReportRecordKind::LaunchFailed, .status = forkError});
      ::close(report);
    } else {
      m_jobs[pid] = report;
    }
    return say(m_control, ControlRecordKind::Accepted);
  }

  void reap() {
    signalfd_siginfo info;
    while (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) {
    }
    for (;;) {
      int status = 0;
      rusage usage{};
      const pid_t pid = ::wait4(-1, &status, WNOHANG, &usage);
      if (pid <= 0) return;
      const auto job = m_jobs.find(pid);
      if (job == m_jobs.end()) continue;
      const auto micros = [](const timeval& t) { return std::uint64_t(t.tv_sec) * 1000000 + std::uint64_t(t.tv_usec); };
      tell(job->second, {.kind = ReportRecordKind::Ended, .status = status,
                         .cpuMicroseconds = micros(usage.ru_utime) + micros(usage.ru_stime)});
      ::close(job->second);
      m_jobs.erase(job);
    }
  }

  void stop(int report) {
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
      if (it->second != report) continue;
      ::kill(it->first, SIGKILL);
      // Reaped as any other; the record it gets then goes nowhere.
      ::close(report);
      it->second = -1;
      return;
    }
  }

  [[noreturn]] void end() {
    for (const auto& [pid, job] : m_jobs) ::kill(pid, SIGKILL);
    std::_Exit(EXIT_SUCCESS);
  }

  int m_control, m_signals;
  std::map<pid_t, int> m_jobs;  // decoders running, by pid: their report sockets (-1: given up)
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
