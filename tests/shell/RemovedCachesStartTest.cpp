// A cache cleaner removes the Caches folder under a running Tamlivo, with the working document and
// the lock file beside it. A later start with a photo hands it to the running program and ends;
// no start makes a new working document in place of the one a running program holds, whether
// it finds that program through the lock in the runtime folder, or, with another runtime folder
// on the same caches, through the document's own lock. A running older Tamlivo, which has only
// the lock in the Caches folder, keeps its document and gets the photo too.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <filesystem>

#include "DocumentShell.h"
#include "InstanceLock.h"
#include "PathHelpers.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStrokes = 16;
const QString kPhoto = QStringLiteral("/photos/later.png");

int storedStrokes(const std::string& document) {
  const std::string count = test::queryText(document, "SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = 11");
  return count.empty() ? -1 : std::stoi(count);
}

// The folder a cache cleaner takes: the program's whole cache folder, above Caches.
fs::path programCacheFolder() { return fs::path(getCachesDirectory()).parent_path(); }

// A program started now with the photo and an environment; its exit code once it ended by
// itself, or -1 when it was still running at the hang limit (it opened a window of its own).
int laterStart(const QProcessEnvironment& environment) {
  auto later = test::startTamlivoProcess({kPhoto}, environment);
  if (!QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, test::kHangMs)) {
    later->kill();
    later->waitForFinished(test::kHangMs);
    return -1;
  }
  return later->exitStatus() == QProcess::NormalExit ? later->exitCode() : -2;
}

struct Removal {
  const char* name;
  bool strokeAfter;  // a stroke between the removal and the later start makes the folder again
};

void PrintTo(const Removal& row, std::ostream* os) { *os << row.name; }

class CachesRemovedUnderTheProgram : public ::testing::TestWithParam<Removal> {};

TEST_P(CachesRemovedUnderTheProgram, ALaterStartHandsItsPhotoOverAndTheStrokesStay) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  DrawView* view = test::drawViewOf(shell);
  const std::string working = view->getWorkingDocumentPath();
  for (int i = 0; i < kStrokes; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  ASSERT_EQ(storedStrokes(working), kStrokes);

  fs::remove_all(programCacheFolder());
  if (GetParam().strokeAfter) {
    test::paintStroke(view->canvas(), view->brush(), 40);
    ASSERT_GE(storedStrokes(working), kStrokes) << "the document was not made again";
  }
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  EXPECT_EQ(laterStart(QProcessEnvironment::systemEnvironment()), 0) << "the later start did not hand over";
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, 10000));
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList{QFile::encodeName(kPhoto)});

  // The store that finds the document gone makes it again (that stroke may be taken back); the
  // strokes after it are stored with the earlier ones.
  for (int i = 0; i < 2; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  EXPECT_GT(storedStrokes(working), kStrokes);
}

INSTANTIATE_TEST_SUITE_P(Removal, CachesRemovedUnderTheProgram,
                         ::testing::Values(Removal{"with a stroke before the later start", true},
                                           Removal{"with no stroke before the later start", false}),
                         [](const auto& info) { return std::string(info.param.strokeAfter ? "Stroke" : "NoStroke"); });

// Another private runtime folder, as another login session of the user has.
QProcessEnvironment withOtherRuntimeFolder(const test::TempDir& runtime) {
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
  return environment;
}

TEST(CachesSharedAcrossRuntimeFolders, ALaterStartHandsOverThroughTheLockInTheCachesFolder) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  test::TempDir runtime;
  EXPECT_EQ(laterStart(withOtherRuntimeFolder(runtime)), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, 10000));
}

// Both lock files are gone and the later start has a runtime folder of its own: only the
// document's lock tells it the document is taken. It says so; a SIGTERM ends its alert.
TEST(CachesSharedAcrossRuntimeFolders, AfterTheRemovalTheDocumentsLockKeepsTheDocument) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  DrawView* view = test::drawViewOf(shell);
  const std::string working = view->getWorkingDocumentPath();
  for (int i = 0; i < kStrokes; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  fs::remove_all(programCacheFolder());
  test::paintStroke(view->canvas(), view->brush(), 40);
  const int stored = storedStrokes(working);
  ASSERT_GE(stored, kStrokes) << "the document was not made again";

  test::TempDir runtime;
  auto later = test::startTamlivoProcess({kPhoto}, withOtherRuntimeFolder(runtime));
  // Its alert, or its window, waits: ended as a user's session would end it.
  const qint64 pid = later->processId();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return later->state() == QProcess::NotRunning ||
               (test::catchesSignal(pid, SIGTERM) && test::visibleWindowOf(pid).has_value());
      },
      test::kHangMs));
  ASSERT_EQ(later->state(), QProcess::Running) << "ended by itself with " << later->exitCode();
  later->terminate();
  ASSERT_TRUE(later->waitForFinished(test::kHangMs));
  EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later->exitCode(), 1) << "it started as a second window";
  EXPECT_EQ(storedStrokes(working), stored);
  test::paintStroke(view->canvas(), view->brush(), 40);
  EXPECT_EQ(storedStrokes(working), stored + 1);
}

// An older Tamlivo holds only "tamlivo.lock" in the Caches folder and listens beside it.
TEST(OlderRunningTamlivo, ALaterStartHandsItsPhotoToIt) {
  setTamlivoIdentity();
  InstanceLock older(QString::fromStdString(getCachesDirectory()));
  ASSERT_EQ(older.state(), InstanceLock::State::Owner);
  QSignalSpy received(&older, &InstanceLock::filesReceived);
  EXPECT_EQ(laterStart(QProcessEnvironment::systemEnvironment()), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, 10000));
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList{QFile::encodeName(kPhoto)});
}

}  // namespace
