// One Tamlivo per user: a later start hands its files to the running one before it builds a window
// system, the newest ask wins whatever order hand-overs arrive in, a dead holder's lock is taken
// over (or, where it cannot be, the program runs unguarded), files wait for the plug-in to observe
// "openImage", and forwarded messages are checked as outside input.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "EventLoopWaits.h"
#include "HandOverAddress.h"
#include "HeldToFileModes.h"
#include "InstanceLock.h"
#include "LaunchedShell.h"
#include "PathHelpers.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "WindowNotificationCenter.h"

namespace fs = std::filesystem;

namespace {

// Records the "openImage" posts it observes from its construction on.
class OpenImageObserver {
 public:
  OpenImageObserver() {
    WindowNotificationCenter::shared().addObserver(
        this, "openImage", [this](const QVariant& o) { m_posts.append(o.value<QByteArrayList>()); });
  }
  ~OpenImageObserver() { WindowNotificationCenter::shared().removeObservers(this); }
  const QList<QByteArrayList>& posts() const { return m_posts; }

 private:
  QList<QByteArrayList> m_posts;
};

TEST(SingleInstance, ALaterStartHandsItsFilesToTheRunningOneAndEnds) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  test::TempDir folder;
  auto later = test::startTamlivoProcess({"rel/a.png"}, QProcessEnvironment::systemEnvironment(),
                                         QString::fromStdString(folder.path().string()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, test::kHangMs));
  EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later->exitCode(), 0);

  // The files arrive before anyone observes them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, test::kHangMs));
  OpenImageObserver observer;
  const QByteArray expected = QByteArray::fromStdString((folder / "rel/a.png").string());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !observer.posts().isEmpty(); }, test::kHangMs));
  test::runEventLoopFor(200);
  EXPECT_EQ(observer.posts(), (QList<QByteArrayList>{{expected}}));
}

TEST(SingleInstance, ADeadHoldersLockIsTakenOver) {
  setTamlivoIdentity();
  auto first = test::startTamlivoProcess({});
  const fs::path lock = fs::path(getCachesDirectory()) / "tamlivo.lock";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return fs::exists(fs::path(getCachesDirectory()) / "tamlivo.socket"); }, test::kHangMs));
  ASSERT_TRUE(fs::exists(lock));
  first->kill();
  ASSERT_TRUE(first->waitForFinished(30000));

  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  ASSERT_NE(shell.controller().instanceLock(), nullptr);
  EXPECT_EQ(shell.controller().instanceLock()->state(), InstanceLock::State::Owner);
  EXPECT_TRUE(shell.controller().instanceLock()->isListening());
  // Only this user may talk to it.
  const QFileInfo socket(QString::fromStdString((fs::path(getCachesDirectory()) / "tamlivo.socket").string()));
  EXPECT_FALSE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

// The pid of a process that has ended.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// The first line of a file: a lock file's holder.
std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A lock file blocks a start only while a live process holds it. Whatever one that no process holds
// contains (nothing, as a power cut leaves a file whose data ext4 had not yet written; half a line;
// bytes that are no lock at all; the id of an ended or an unrelated live process), and whoever may
// write it, the start takes it over, also where the folder cannot be written. A live holder's lock
// stays held, wherever it is.
TEST(SingleInstance, ALockFileNoProcessHoldsNeverBlocksAStart) {
  using State = InstanceLock::State;
  enum class Holder { None, Live };
  const struct {
    const char* name;
    std::string content;
    Holder holder;
    bool readOnly, folderWritable;
    State state;
  } cases[] = {
      {"empty", "", Holder::None, false, true, State::Owner},
      {"cut short", "12", Holder::None, false, true, State::Owner},
      {"garbage", std::string("\xff\xfe\0\x01 no lock\n\n\n", 15), Holder::None, false, true, State::Owner},
      {"its holder ended", std::to_string(endedProcess()) + "\nTamlivo\n\n", Holder::None, false, true, State::Owner},
      {"an unrelated live process",
       std::to_string(::getppid()) + "\nTamlivo\n" + QSysInfo::machineHostName().toStdString() + "\n", Holder::None,
       false, true, State::Owner},
      {"read-only, as another user's", "1\nTamlivo\n\n", Holder::None, true, true, State::Owner},
      {"its holder ended, the folder read-only", std::to_string(endedProcess()) + "\nTamlivo\n\n", Holder::None, false,
       false, State::Owner},
      {"held", "", Holder::Live, false, true, State::HeldElsewhere},
      {"held, the folder read-only", "", Holder::Live, false, false, State::HeldElsewhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir folder;
    const fs::path file = folder / "tamlivo.lock";
    // An older Tamlivo's lock: QLockFile's, which holds the file while its process lives.
    QLockFile live(QString::fromStdString(file.string()));
    if (c.holder == Holder::Live) {
      ASSERT_TRUE(live.tryLock(0));
    } else {
      std::ofstream(file, std::ios::binary) << c.content;
    }
    if (c.readOnly) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (!c.folderWritable) fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
      const test::HeldToFileModes asAUser;
      const InstanceLock lock(QString::fromStdString(folder.path().string()));
      EXPECT_EQ(lock.state(), c.state);
      if (c.state == State::Owner) EXPECT_EQ(firstLine(file), std::to_string(::getpid())) << "not taken over";
    }
    fs::permissions(folder.path(), fs::perms::owner_all);
  }
}

// The real program, on a Caches folder where a power cut left an empty lock file: it starts and
// listens, rather than take the file for a running Tamlivo and say so.
TEST(SingleInstance, AnEmptyLockFileLeftByAPowerCutBlocksNoStart) {
  setTamlivoIdentity();
  const fs::path caches = getCachesDirectory();
  std::ofstream(caches / "tamlivo.lock").flush();
  auto program = test::startTamlivoProcess({});
  const qint64 pid = program->processId();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return program->state() == QProcess::NotRunning ||
               (fs::exists(caches / "tamlivo.socket") && test::catchesSignal(pid, SIGTERM));
      },
      test::kHangMs));
  ASSERT_EQ(program->state(), QProcess::Running) << "ended by itself with " << program->exitCode();
  EXPECT_EQ(firstLine(caches / "tamlivo.lock"), std::to_string(pid));
  program->terminate();
  ASSERT_TRUE(program->waitForFinished(test::kHangMs));
  EXPECT_EQ(program->exitCode(), 0);
}

TEST(SingleInstance, CommandLineFilesWaitForTheirFirstObserver) {
  test::LaunchedShell shell({"a.png", "/abs/b.png"});
  ASSERT_TRUE(shell.launched());
  QTest::qWait(300);
  OpenImageObserver observer;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !observer.posts().isEmpty(); }, test::kHangMs));
  test::runEventLoopFor(200);
  // The one named last first: the plug-in opens the first.
  EXPECT_EQ(observer.posts(),
            (QList<QByteArrayList>{{"/abs/b.png", QFile::encodeName(QDir::current().absoluteFilePath("a.png"))}}));
}

TEST(SingleInstance, ForwardedMessagesAreCheckedAsOutsideInput) {
  const QByteArrayList hundred(InstanceLock::kMaxPaths, "/p/x.png");
  const auto asked = [](const QByteArrayList& paths) { return InstanceLock::encode({7, paths}); };
  const struct {
    const char* name;
    QByteArray message;
    bool accepted;
    QByteArrayList paths;
    qint64 askedAt;
  } cases[] = {
      {"none", QByteArray(), true, {}, 0},
      {"two", asked({"/a/x.png", "/b/ü.png"}), true, {"/a/x.png", "/b/ü.png"}, 7},
      {"asked late", InstanceLock::encode({999'999'999'999'999'999, {"/a/x.png"}}), true, {"/a/x.png"},
       999'999'999'999'999'999},
      {"a hundred", asked(hundred), true, hundred, 7},
      {"a hundred and one", asked(hundred + QByteArrayList{"/p/y.png"}), false, {}, 0},
      {"relative", asked({"/a/x.png", "x.png"}), false, {}, 0},
      {"empty path", asked({""}), false, {}, 0},
      {"unterminated", QByteArray("@7\0/a/x.png", 10), false, {}, 0},
      {"over 64 KiB", asked({"/" + QByteArray(InstanceLock::kMaxMessageBytes, 'x')}), false, {}, 0},
      {"no time", QByteArray("/a/x.png\0", 9), false, {}, 0},
      {"time not a number", QByteArray("@7x\0/a/x.png\0", 13), false, {}, 0},
      {"time without digits", QByteArray("@\0/a/x.png\0", 11), false, {}, 0},
      {"negative time", QByteArray("@-7\0/a/x.png\0", 13), false, {}, 0},
      {"time past 64 bits", "@" + QByteArray(19, '9') + QByteArray("\0/a/x.png\0", 10), false, {}, 0},
  };
  for (const auto& c : cases) {
    InstanceLock::Request request{1, {"stale"}};
    EXPECT_EQ(InstanceLock::decode(c.message, &request), c.accepted) << c.name;
    EXPECT_EQ(request.paths, c.paths) << c.name;
    EXPECT_EQ(request.askedAt, c.askedAt) << c.name;
  }
}

// Forwards each request from a later start in this process and waits until the holder took it.
void forwardAll(const QList<InstanceLock::Request>& requests, QSignalSpy& received) {
  const InstanceLock later(QString::fromStdString(getCachesDirectory()));
  ASSERT_EQ(later.state(), InstanceLock::State::HeldElsewhere);
  for (const InstanceLock::Request& request : requests) {
    const qsizetype before = received.count();
    ASSERT_TRUE(later.forward(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > before; }, test::kHangMs));
  }
  test::runEventLoopFor(200);
}

bool anyPostHolds(const OpenImageObserver& observer, const QByteArray& path) {
  return std::any_of(observer.posts().begin(), observer.posts().end(),
                     [&](const QByteArrayList& post) { return post.contains(path); });
}

// The ask's time, not the order hand-overs arrive in, decides which photo is kept: a later start
// slow to hand over (a machine under load, a picture decoding) must not replace the photo a newer
// ask brought. Of several files in one ask, the one named last is shown.
TEST(SingleInstance, TheNewestAskIsKeptWhateverOrderTheyArrive) {
  constexpr qint64 kSecond = 1'000'000'000;
  const qint64 t = InstanceLock::startTime();
  const struct {
    const char* name;
    QList<InstanceLock::Request> arrivals;
    QByteArray shown;          // the first path of the last "openImage", which the plug-in opens
    QByteArray neverPosted;
  } cases[] = {
      {"older arrives last", {{t + kSecond, {"/p/new.png"}}, {t, {"/p/old.png"}}}, "/p/new.png", "/p/old.png"},
      {"in order", {{t, {"/p/old.png"}}, {t + kSecond, {"/p/new.png"}}}, "/p/new.png", ""},
      {"several in one", {{t, {"/p/first.png", "/p/middle.png", "/p/last.png"}}}, "/p/last.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LaunchedShell shell;
    ASSERT_TRUE(shell.launched());
    OpenImageObserver observer;
    QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
    ASSERT_NO_FATAL_FAILURE(forwardAll(c.arrivals, received));
    ASSERT_FALSE(observer.posts().isEmpty());
    EXPECT_EQ(observer.posts().last().first(), c.shown);
    if (!c.neverPosted.isEmpty()) EXPECT_FALSE(anyPostHolds(observer, c.neverPosted));
  }
}

// The time of asking across processes: a start of the program, however long it took, asked after
// this test process started.
TEST(SingleInstance, ALaterStartsFilesOutrankAnOlderAskArrivingAfterThem) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  OpenImageObserver observer;
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  auto later = test::startTamlivoProcess({"/p/later.png"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, test::kHangMs));
  ASSERT_EQ(later->exitCode(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, test::kHangMs));

  ASSERT_NO_FATAL_FAILURE(forwardAll({{InstanceLock::startTime(), {"/p/old.png"}}}, received));
  ASSERT_FALSE(observer.posts().isEmpty());
  EXPECT_EQ(observer.posts().last().first(), "/p/later.png");
  EXPECT_FALSE(anyPostHolds(observer, "/p/old.png"));
}

// A later start hands its files over before it builds the window system. It runs here where no
// window system can be built: a QApplication would end it at once, as the control shows, where
// an option on the command line makes it build one first.
TEST(SingleInstance, ALaterStartHandsOverWithoutBuildingAnApplication) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  QProcessEnvironment noWindowSystem = QProcessEnvironment::systemEnvironment();
  noWindowSystem.insert("QT_QPA_PLATFORM", "none-such");

  auto later = test::startTamlivoProcess({"/p/a.png"}, noWindowSystem);
  ASSERT_TRUE(QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, test::kHangMs));
  ASSERT_EQ(later->exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(later->exitCode(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, test::kHangMs));
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/p/a.png"});

  auto control = test::startTamlivoProcess({"-style", "fusion", "/p/b.png"}, noWindowSystem);
  ASSERT_TRUE(QTest::qWaitFor([&] { return control->state() == QProcess::NotRunning; }, test::kHangMs));
  EXPECT_TRUE(control->exitStatus() == QProcess::CrashExit || control->exitCode() != 0)
      << "the control built its application: the check proves nothing";
}

// A later start with no files has nothing to hand over: it raises the running window and ends
// with 0, without a word. Only a running one that cannot be reached is a failure.
TEST(SecondStartQuiet, WithoutFilesItRaisesTheRunningWindowAndEnds) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  auto later = test::startTamlivoProcess({});
  // A later start that shows an alert waits for its OK and never ends by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, test::kHangMs));
  EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later->exitCode(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, test::kHangMs));
  EXPECT_EQ(received.count(), 1);
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList());
}

TEST(SecondStartQuiet, ForwardingNothingFailsOnlyWhenNoOneListens) {
  test::TempDir folder;
  const QString path = QString::fromStdString(folder.path().string());
  InstanceLock holder(path);
  ASSERT_EQ(holder.state(), InstanceLock::State::Owner);
  QSignalSpy received(&holder, &InstanceLock::filesReceived);
  const InstanceLock later(path);
  ASSERT_EQ(later.state(), InstanceLock::State::HeldElsewhere);
  EXPECT_TRUE(later.forward({}));
  ASSERT_TRUE(received.wait(test::kHangMs));
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList());

  // A live lock with no one listening beside it.
  test::TempDir silent;
  QLockFile taken(QString::fromStdString((silent / "tamlivo.lock").string()));
  ASSERT_TRUE(taken.tryLock(0));
  const InstanceLock unreachable(QString::fromStdString(silent.path().string()));
  ASSERT_EQ(unreachable.state(), InstanceLock::State::HeldElsewhere);
  EXPECT_FALSE(unreachable.forward({}));
}

// A start that hands over holds nothing of what it took on the way: here it bound the name, then
// found an older Tamlivo's lock file held and handed over there. A third start finds the name free
// and reaches the older one too, rather than wait on a name that nobody answers on.
TEST(SecondStartQuiet, AStartThatHandsOverHoldsNothing) {
  setTamlivoIdentity();
  const QString caches = QString::fromStdString(getCachesDirectory());
  InstanceLock older(caches);
  ASSERT_EQ(older.state(), InstanceLock::State::Owner);
  QSignalSpy received(&older, &InstanceLock::filesReceived);

  const InstanceLock second(caches, "");
  ASSERT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
  const int name = HandOverAddress(InstanceLock::nameOf(caches)).bind();
  EXPECT_GE(name, 0) << "the start that hands over kept the name";
  if (name >= 0) ::close(name);

  const InstanceLock third(caches, "");
  ASSERT_EQ(third.state(), InstanceLock::State::HeldElsewhere);
  ASSERT_TRUE(third.forward({InstanceLock::startTime(), {"/p/third.png"}}));
  ASSERT_TRUE(received.wait(test::kHangMs));
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/p/third.png"});
}

// Another user's process, forked from this one as the user nobody: it listens at the address until
// it is killed, or connects there and sends the message. Only system calls run in it: no allocation after a fork of a threaded process. Needs
// root.
class OtherUser {
 public:
  enum class Act { Listen, ConnectAndSend };
  OtherUser(const HandOverAddress& address, Act act, const QByteArray& message = {}) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(ready[0]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      if (act == Act::ConnectAndSend) {
        const int fd = address.connect();
        const bool sent = fd >= 0 && ::send(fd, message.constData(), std::size_t(message.size()), 0) == message.size();
        char done = sent ? 'y' : 'n';
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &done, 1);
        ::_exit(sent ? 0 : 1);
      }
      const int fd = address.bind();
      char done = fd >= 0 && ::listen(fd, 8) == 0 ? 'y' : 'n';
      [[maybe_unused]] const ssize_t told = ::write(ready[1], &done, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char done = 'n';
    m_ready = ::read(ready[0], &done, 1) == 1 && done == 'y';
    ::close(ready[0]);
  }
  ~OtherUser() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  bool ready() const { return m_ready; }

 private:
  pid_t m_pid = -1;
  bool m_ready = false;
};

// The name has no permissions: another user can bind it first, or connect to it. A start never
// hands its files to another user's process (it goes on as the owner of the lock file), and the
// running one drops what another user's process sends.
TEST(SingleInstanceOfThisUser, AnotherUsersProcessOnTheNameNeitherGetsNorGivesFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  setTamlivoIdentity();
  const QString caches = QString::fromStdString(getCachesDirectory());
  const HandOverAddress name(InstanceLock::nameOf(caches));
  {
    OtherUser squatter(name, OtherUser::Act::Listen);
    ASSERT_TRUE(squatter.ready());
    InstanceLock start(caches, "");
    EXPECT_EQ(start.state(), InstanceLock::State::Owner) << "the squatted name kept the start from running";
  }

  InstanceLock running(caches, "");
  ASSERT_EQ(running.state(), InstanceLock::State::Owner);
  QSignalSpy received(&running, &InstanceLock::filesReceived);
  OtherUser poser(name, OtherUser::Act::ConnectAndSend, InstanceLock::encode({1, {"/p/posed.png"}}));
  ASSERT_TRUE(poser.ready());
  // Then this user's own, which arrives after the other's has been judged.
  const InstanceLock later(caches, "");
  ASSERT_EQ(later.state(), InstanceLock::State::HeldElsewhere);
  ASSERT_TRUE(later.forward({InstanceLock::startTime(), {"/p/own.png"}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, test::kHangMs));
  test::runEventLoopFor(200);
  ASSERT_EQ(received.count(), 1);
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/p/own.png"});
}

// The running one ends between a later start's finding it and its forward, and another user's
// process binds the name meanwhile: the connection the forward makes anew hands it nothing.
TEST(SingleInstanceOfThisUser, AForwardHandsNothingToAnotherUserWhoTookTheNameSinceTheStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  test::TempDir folder;
  const QString caches = QString::fromStdString(folder.path().string());
  const HandOverAddress name(InstanceLock::nameOf(caches));
  const int running = name.bind();
  ASSERT_EQ(::listen(running, 8), 0);
  const InstanceLock later(caches, "");
  ASSERT_EQ(later.state(), InstanceLock::State::HeldElsewhere);
  ::close(running);

  OtherUser squatter(name, OtherUser::Act::Listen);
  ASSERT_TRUE(squatter.ready());
  EXPECT_FALSE(later.forward({InstanceLock::startTime(), {"/p/a.png"}}));
}

}  // namespace
