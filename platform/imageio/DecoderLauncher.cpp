/*
 * Keeps one helper process for each program process and hands it launches over a SOCK_SEQPACKET
 * control socket, all under one mutex. launch starts the helper when none runs (start), passes the
 * record and four descriptors with SCM_RIGHTS (send), then waits for the helper's Accepted record
 * (awaitAcceptance). A broken socket or a silent helper makes it forget that helper and try once
 * more. forget kills and reaps a helper only in the process that started it. m_started numbers
 * each helper, so replace ends only the one a caller launched on.
 */
#include "DecoderLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace imageio::detail {
namespace {

using Clock = std::chrono::steady_clock;

// An empty path is what helperPath gives when no helper was found, and it counts as not
// executable.
bool executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// What the helper starts with: the control socket on its descriptor, /dev/null below it and
// nothing above, the root folder, every signal at its default and none blocked.
class SpawnSettings {
 public:
  // File actions run in order: dup2 puts the control socket on descriptor 3, the three opens fill
  // 0 to 2, and closefrom then closes everything from 4 up.
  explicit SpawnSettings(int control) {
    posix_spawn_file_actions_init(&m_actions);
    posix_spawn_file_actions_adddup2(&m_actions, control, kControlDescriptor);
    posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&m_actions, kControlDescriptor + 1);
    posix_spawn_file_actions_addchdir_np(&m_actions, "/");
    posix_spawnattr_init(&m_attributes);
    // SETSIGDEF with the full set resets every signal the program handles to its default, and the
    // empty mask leaves none blocked.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    posix_spawnattr_setsigdefault(&m_attributes, &all);
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  // posix_spawn's result: 0 or the error.
  int spawn(const std::string& path, pid_t& pid) const {
    // argv holds only the program path as argv[0], and the empty environment passes the helper no
    // variable.
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    char* environment[] = {nullptr};
    return ::posix_spawn(&pid, path.c_str(), &m_actions, &m_attributes, argv, environment);
  }

 private:
  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attributes;
};

}  // namespace

DecoderLauncher& DecoderLauncher::instance() {
  // Never deleted: startInBackground's detached thread captures this object, so it must outlive
  // every thread.
  static DecoderLauncher* launcher = new DecoderLauncher;  // used by decodes until the process ends
  return *launcher;
}

std::string DecoderLauncher::helperPath() {
  std::error_code ec;
  // /proc/self/exe gives the running executable's path even when it was started through a symlink;
  // on failure the empty result means no helper.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::string beside = (self.parent_path() / "tamlivo-decode").string();
  return executable(beside) ? beside : std::string();
}

void DecoderLauncher::useHelperForTests(std::string path) {
  DecoderLauncher& launcher = instance();
  std::lock_guard lock(launcher.m_mutex);
  launcher.m_testHelper = std::move(path);
  // Ending the running helper makes the next launch start the test helper.
  launcher.forget();
}

std::uint64_t DecoderLauncher::launch(const LaunchRecord& record, int source, int pixels, int job, int report) {
  std::lock_guard lock(m_mutex);
  // A forked child inherits m_control and m_helper but not the process; since m_owner is the
  // parent's pid, forget closes the socket without killing the parent's helper.
  if (m_owner != ::getpid()) forget();
  int error = 0;
  // At most two tries. For example, send fails with EPIPE, so the helper is forgotten and the
  // second try starts a new one; if that one fails too, 0 is returned with errno EPIPE.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (m_control < 0 && !start()) return 0;
    if (!send(record, source, pixels, job, report)) {
      // Only errors that mean the helper's end of the socket is gone are worth a new helper; any
      // other send error is returned with its own errno.
      if (errno != EPIPE && errno != ECONNRESET && errno != ENOTCONN) return 0;
      error = errno;
      forget();
      continue;
    }
    switch (awaitAcceptance()) {
      // m_started is at least 1 once a helper has started, so 0 stays free to mean failure.
      case Acceptance::Accepted: return m_started;
      case Acceptance::Gone: error = EPIPE; break;
      case Acceptance::Silent:
        // Stopped, or stuck: the picture would wait for the wall limit.
        std::fprintf(stderr, "image decoder: the helper took no picture in time, another is started\n");
        error = ETIMEDOUT;
        break;
    }
    forget();
  }
  // forget's close and waitpid may change errno, so the saved cause is put back.
  errno = error;
  return 0;
}

void DecoderLauncher::startInBackground() {
  // This takes the same mutex as launch, so a launch arriving meanwhile waits for this start
  // instead of starting a second helper.
  std::thread([this] {
    std::lock_guard lock(m_mutex);
    if (m_owner != ::getpid()) forget();
    if (m_control < 0) start();
  }).detach();  // the launcher lives as long as the process
}

void DecoderLauncher::replace(std::uint64_t helper) {
  std::lock_guard lock(m_mutex);
  // A stale number, from a helper already replaced, is ignored, so one caller's report cannot end
  // a helper another launch now uses.
  if (helper == m_started && m_owner == ::getpid()) forget();
}

bool DecoderLauncher::start() {
  const std::string path = m_testHelper.empty() ? helperPath() : m_testHelper;
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  int ends[2];
  // SOCK_CLOEXEC keeps the program's end out of the helper and any other child; the spawn's dup2
  // gives the helper its own end.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  pid_t helper = -1;
  // The spawn settings live only for this call, and ends[1] is closed whether or not the spawn
  // succeeded, so the control socket hangs up when the helper exits.
  const int failed = SpawnSettings(ends[1]).spawn(path, helper);
  ::close(ends[1]);
  if (failed != 0) {
    ::close(ends[0]);
    errno = failed;
    return false;
  }
  m_owner = ::getpid();
  m_helper = helper;
  m_control = ends[0];
  // Until it says Ready, a new helper gets kStartMilliseconds for its first acceptance.
  m_ready = false;
  ++m_started;
  return true;
}

bool DecoderLauncher::send(const LaunchRecord& record, int source, int pixels, int job, int report) {
  // There is room for one SCM_RIGHTS header with four descriptors, aligned as cmsghdr needs; they
  // go in the order source, pixels, job, report.
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * 4)] = {};
  iovec data{const_cast<LaunchRecord*>(&record), sizeof record};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = space;
  message.msg_controllen = sizeof space;
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(int) * 4);
  const int fds[] = {source, pixels, job, report};
  std::memcpy(CMSG_DATA(rights), fds, sizeof fds);
  for (;;) {
    // MSG_NOSIGNAL turns a closed helper socket into EPIPE instead of SIGPIPE, and anything other
    // than the full record counts as failure.
    if (::sendmsg(m_control, &message, MSG_NOSIGNAL) == ssize_t(sizeof record)) return true;
    if (errno != EINTR) return false;
  }
}

// A ready helper takes a launch within microseconds; one still starting loads the codecs' libraries
// first, which takes up to a second or two on a busy machine.
DecoderLauncher::Acceptance DecoderLauncher::awaitAcceptance() {
  const auto wait = [](int milliseconds) { return Clock::now() + std::chrono::milliseconds(milliseconds); };
  Clock::time_point deadline = wait(m_ready ? kAcceptMilliseconds : kStartMilliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd control{m_control, POLLIN, 0};
    // With no time left, poll is skipped and the 0 is taken as silence.
    const int ready = left > 0 ? ::poll(&control, 1, int(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    // A poll error other than EINTR counts as a gone helper.
    if (ready <= 0) return ready == 0 ? Acceptance::Silent : Acceptance::Gone;
    ControlRecord record;
    const ssize_t n = ::recv(m_control, &record, sizeof record, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Acceptance::Gone;
    if (record.kind == ControlRecordKind::Accepted) return Acceptance::Accepted;
    // Ready only moves the deadline, counting the shorter kAcceptMilliseconds from its arrival.
    // For example, a helper ready after 3 s has 5 s more, not the 12 s left of 15.
    if (record.kind == ControlRecordKind::Ready && !m_ready) {
      m_ready = true;
      deadline = wait(kAcceptMilliseconds);
    }
  }
}

// The helper has gone, stopped taking launches or belongs to the parent of a forked process: it
// is ended and reaped if it was ours, and the next launch starts another.
void DecoderLauncher::forget() {
  if (m_control >= 0) ::close(m_control);
  // SIGKILL followed by a blocking waitpid reaps the helper so no zombie is left; a helper started
  // by a parent process is left running.
  if (m_helper > 0 && m_owner == ::getpid()) {
    ::kill(m_helper, SIGKILL);
    while (::waitpid(m_helper, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  m_control = -1;
  m_helper = -1;
  m_ready = false;
}

}  // namespace imageio::detail
