// Starts as main makes them before it has an application, some in processes forked from this
// one: what a program the holder started keeps once the holder ends, a lock file that the file
// system cannot lock, and a start that meets another still deciding. The system's flock and usleep
// are wrapped at link time, so that a lock fails as on a network file system without its lock
// service, and a start is held in its decision until a later one has met it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

#include "HandOverAddress.h"
#include "HeldToFileModes.h"
#include "InstanceLock.h"
#include "TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// What the wrapped calls do in this process; unset, they only pass the call on.
struct WrappedCalls {
  int flockError = 0;  // flock fails with it
  std::function<void()> beforeFlock;
  std::function<void()> beforeUsleep;
};
WrappedCalls g_wrapped;

}  // namespace

extern "C" {
int __real_flock(int fd, int operation);
int __real_usleep(useconds_t microseconds);

int __wrap_flock(int fd, int operation) {
  if (g_wrapped.beforeFlock) g_wrapped.beforeFlock();
  if (g_wrapped.flockError == 0) return __real_flock(fd, operation);
  errno = g_wrapped.flockError;
  return -1;
}

int __wrap_usleep(useconds_t microseconds) {
  if (g_wrapped.beforeUsleep) g_wrapped.beforeUsleep();
  return __real_usleep(microseconds);
}
}

namespace {

// flock fails with the error (0: it works) until it goes; hooks set meanwhile go with it.
class Wrapping {
 public:
  explicit Wrapping(int flockError) { g_wrapped.flockError = flockError; }
  ~Wrapping() { g_wrapped = {}; }
  Wrapping(const Wrapping&) = delete;
  Wrapping& operator=(const Wrapping&) = delete;
};

QString folderOf(const test::TempDir& folder) { return QString::fromStdString(folder.path().string()); }

// ThreadSanitizer runs a thread of its own beside the test's: no child may be forked here.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "the sanitizer's own thread runs beside the test's"
#else
#define SKIP_UNDER_THREAD_SANITIZER() (void)0
#endif

// A process forked from this one that runs body and ends. It tells this process numbers, and may
// wait for its word. Forked only while this process has no other thread, so that the child may
// run anything; killed when the object goes.
class Forked {
 public:
  explicit Forked(const std::function<void(const Forked&)>& body) {
    if (std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()) != 1) return;
    if (::pipe2(m_told, O_CLOEXEC) != 0 || ::pipe2(m_word, O_CLOEXEC) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(m_told[0]);
      ::close(m_word[1]);
      body(*this);
      ::_exit(0);
    }
    ::close(m_told[1]);
    ::close(m_word[0]);
  }
  ~Forked() {
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
    waitForTheEnd();
    ::close(m_told[0]);
    ::close(m_word[1]);
  }
  Forked(const Forked&) = delete;
  Forked& operator=(const Forked&) = delete;

  bool started() const { return m_pid > 0; }

  // In the child.
  void tell(int value) const { [[maybe_unused]] const ssize_t n = ::write(m_told[1], &value, sizeof value); }
  void awaitWord() const {
    char word;
    [[maybe_unused]] const ssize_t n = ::read(m_word[0], &word, 1);
  }

  // In this process. -1 once the child has ended.
  int heard() const {
    int value = -1;
    return ::read(m_told[0], &value, sizeof value) == sizeof value ? value : -1;
  }
  void giveWord() {
    if (std::exchange(m_wordGiven, true)) return;
    [[maybe_unused]] const ssize_t n = ::write(m_word[1], "", 1);
  }
  // Until the child has ended by itself and let go of all it had.
  void waitForTheEnd() {
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_told[2] = {-1, -1};
  int m_word[2] = {-1, -1};
  bool m_wordGiven = false;
};

// A process that is not this one's child, ended when the object goes.
struct Outliving {
  pid_t pid;
  ~Outliving() {
    if (pid > 0) ::kill(pid, SIGKILL);
  }
};

// A long-lived program, started as a browser is: it inherits every descriptor that is not closed
// on exec. Its pid once it runs, or -1: posix_spawn returns before the exec has closed those.
pid_t startBrowser() {
  int running[2];
  if (::pipe2(running, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, running[1], STDOUT_FILENO);
  char sh[] = "sh", option[] = "-c", script[] = "echo; exec sleep 600";
  char* argv[] = {sh, option, script, nullptr};
  pid_t pid = -1;
  const bool spawned = ::posix_spawnp(&pid, sh, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(running[1]);
  char line;
  const bool runs = spawned && ::read(running[0], &line, 1) == 1;
  ::close(running[0]);
  return runs ? pid : -1;
}

// A program the holder of the name and the lock file starts (a browser opened from Help or the
// rate prompt) outlives it. It keeps neither, however the holder ended: a later start would hand
// its files to the browser, or say that Tamlivo runs. The holder has no application, as main
// before it builds one.
TEST(SingleInstanceAfterItsHolder, AProgramItStartedKeepsNeitherTheNameNorTheLockFile) {
  SKIP_UNDER_THREAD_SANITIZER();
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "quit");
    test::TempDir folder;
    const QString caches = folderOf(folder);
    Forked holder([&](const Forked& self) {
      const InstanceLock lock(caches, "");
      self.tell(int(lock.state()));
      self.tell(startBrowser());
      if (killed) ::raise(SIGKILL);
    });
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.heard(), int(InstanceLock::State::Owner));
    const Outliving browser{holder.heard()};
    ASSERT_GT(browser.pid, 0);
    holder.waitForTheEnd();

    const InstanceLock later(caches, "");
    EXPECT_EQ(later.state(), InstanceLock::State::Owner);
  }
}

// Where the lock file cannot be locked (ENOLCK: a network file system without its lock service),
// it is not held by anyone for all that: the start runs, on the name or unguarded, also where
// the file is one this user may only read.
TEST(SingleInstanceWithoutFileLocks, AStartRunsWhereTheLockFileCannotBeLocked) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    test::TempDir folder;
    std::ofstream(folder / "tamlivo.lock").flush();
    if (readOnly) fs::permissions(folder / "tamlivo.lock", fs::perms::owner_read | fs::perms::group_read);
    const test::HeldToFileModes asAUser;
    const Wrapping noLocks(ENOLCK);
    const InstanceLock withTheName(folderOf(folder), "");
    EXPECT_EQ(withTheName.state(), InstanceLock::State::Owner);
    const InstanceLock older(folderOf(folder));
    EXPECT_EQ(older.state(), InstanceLock::State::Unguarded);
  }
}

// The request waiting at a listening socket: its paths, none when nothing waits.
QByteArrayList waitingPaths(int listening) {
  pollfd waiting = {listening, POLLIN, 0};
  if (::poll(&waiting, 1, 0) != 1) return {};
  const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return {};
  QByteArray message;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(fd);
  InstanceLock::Request request;
  InstanceLock::decode(message, &request);
  return request.paths;
}

// A later start meets one that has bound the name and is still deciding, held here in its flock
// until the later one has met it. The later one waits for the decision, then hands its files to
// whoever runs: where only the name guards them (no file locks), it does not run beside the first;
// where the first yields to an older Tamlivo that holds the lock file, the files reach the older.
TEST(SingleInstanceWhileAStartDecides, ALaterStartWaitsAndHandsItsFilesToWhoeverRuns) {
  SKIP_UNDER_THREAD_SANITIZER();
  using State = InstanceLock::State;
  const struct {
    const char* name;
    bool olderHoldsTheLockFile;
    State first;
  } cases[] = {
      {"only the name guards them", false, State::Owner},
      {"the first yields to an older Tamlivo", true, State::HeldElsewhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir folder;
    const QString caches = folderOf(folder);
    // An older Tamlivo: the lock file held, and a socket listening beside it.
    std::optional<QLockFile> olderLock;
    int older = -1;
    if (c.olderHoldsTheLockFile) {
      olderLock.emplace(QString::fromStdString((folder / "tamlivo.lock").string()));
      ASSERT_TRUE(olderLock->tryLock(0));
      older = HandOverAddress(QFile::encodeName(folderOf(folder) + "/tamlivo.socket")).bind();
      ASSERT_EQ(::listen(older, 8), 0);
    }
    const Wrapping locks(c.olderHoldsTheLockFile ? 0 : ENOLCK);

    constexpr int kDeciding = 100;
    Forked first([&](const Forked& self) {
      g_wrapped.beforeFlock = [&] {
        self.tell(kDeciding);
        self.awaitWord();
      };
      const InstanceLock lock(caches, "");
      self.tell(int(lock.state()));
      for (;;) ::pause();
    });
    ASSERT_TRUE(first.started());
    ASSERT_EQ(first.heard(), kDeciding);

    // The later start's first wait lets the first decide; so does its own flock, where it does
    // not wait.
    g_wrapped.beforeFlock = g_wrapped.beforeUsleep = [&] { first.giveWord(); };
    const InstanceLock later(caches, "");
    first.giveWord();
    EXPECT_EQ(first.heard(), int(c.first));
    ASSERT_EQ(later.state(), State::HeldElsewhere) << "it runs beside the first";
    ASSERT_TRUE(later.forward({InstanceLock::startTime(), {"/p/later.png"}}));
    if (c.olderHoldsTheLockFile) {
      EXPECT_EQ(waitingPaths(older), QByteArrayList{"/p/later.png"}) << "its files were lost";
      ::close(older);
    }
  }
}

}  // namespace
