// One Tamlivo per user: a later start hands its files to the running one, a dead holder's lock is
// taken over, files wait for the plug-in to observe "openImage", and forwarded messages are
// checked as outside input.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "EventLoopWaits.h"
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

TEST(SingleInstance, CommandLineFilesWaitForTheirFirstObserver) {
  test::LaunchedShell shell({"a.png", "/abs/b.png"});
  ASSERT_TRUE(shell.launched());
  QTest::qWait(300);
  OpenImageObserver observer;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !observer.posts().isEmpty(); }, test::kHangMs));
  test::runEventLoopFor(200);
  EXPECT_EQ(observer.posts(),
            (QList<QByteArrayList>{{QFile::encodeName(QDir::current().absoluteFilePath("a.png")), "/abs/b.png"}}));
}

TEST(SingleInstance, ForwardedMessagesAreCheckedAsOutsideInput) {
  const QByteArrayList hundred(InstanceLock::kMaxPaths, "/p/x.png");
  const struct {
    const char* name;
    QByteArray message;
    bool accepted;
    QByteArrayList paths;
  } cases[] = {
      {"none", QByteArray(), true, {}},
      {"two", InstanceLock::encode({"/a/x.png", "/b/ü.png"}), true, {"/a/x.png", "/b/ü.png"}},
      {"a hundred", InstanceLock::encode(hundred), true, hundred},
      {"a hundred and one", InstanceLock::encode(hundred + QByteArrayList{"/p/y.png"}), false, {}},
      {"relative", InstanceLock::encode({"/a/x.png", "x.png"}), false, {}},
      {"empty path", InstanceLock::encode({""}), false, {}},
      {"unterminated", QByteArray("/a/x.png"), false, {}},
      {"over 64 KiB", InstanceLock::encode({"/" + QByteArray(InstanceLock::kMaxMessageBytes, 'x')}), false, {}},
  };
  for (const auto& c : cases) {
    QByteArrayList paths{"stale"};
    EXPECT_EQ(InstanceLock::decode(c.message, &paths), c.accepted) << c.name;
    EXPECT_EQ(paths, c.paths) << c.name;
  }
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

}  // namespace
