// A cache cleaner removes the program's cache folder under a running Tamlivo, with the working
// document and the lock file in it. A later start with a photo hands it to the running program and
// ends, whatever runtime folder it has (the same, another, none, or one emptied too), also when the
// folder removed was a link the user made; the running program keeps every stroke in one document.
// Only a program out of reach of the name (another network namespace) finds the document's own
// lock, and says Tamlivo is running. A running older Tamlivo, which has only the lock in the Caches
// folder, gets the photo too.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileDialog>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "DocumentShell.h"
#include "InstanceLock.h"
#include "PathHelpers.h"
#include "RemoveTree.h"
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

// The painting saved through "Save Painting As..." to the file.
void saveAs(const test::LaunchedShell& shell, const fs::path& file) {
  test::findAction(shell.window(), "Save Painting As...")->trigger();
  QFileDialog* panel = shell.controller().panel();
  ASSERT_NE(panel, nullptr);
  panel->selectFile(QString::fromStdString(file.string()));
  static_cast<QDialog*>(panel)->accept();
}

// Where a later start comes from: the environment it has, and what else went with the cache.
struct LaterStart {
  const char* name;
  bool strokeAfter;  // a stroke between the removal and the later start makes the folder again
  std::function<QProcessEnvironment(const test::TempDir& other)> environment;
};

void PrintTo(const LaterStart& row, std::ostream* os) { *os << row.name; }

QProcessEnvironment sameEnvironment(const test::TempDir&) { return QProcessEnvironment::systemEnvironment(); }

// Another private runtime folder, as another login session of the user has.
QProcessEnvironment otherRuntimeFolder(const test::TempDir& runtime) {
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
  return environment;
}

// None at all, as from su or a script.
QProcessEnvironment noRuntimeFolder(const test::TempDir&) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("XDG_RUNTIME_DIR");
  return environment;
}

// The same runtime folder, emptied by the cleaner too.
QProcessEnvironment emptiedRuntimeFolder(const test::TempDir&) {
  for (const auto& entry : fs::directory_iterator(std::getenv("XDG_RUNTIME_DIR"))) fs::remove_all(entry.path());
  return QProcessEnvironment::systemEnvironment();
}

class CachesRemovedUnderTheProgram : public ::testing::TestWithParam<LaterStart> {};

// Every stroke, before the removal and after the later start, is in the stored document.
TEST_P(CachesRemovedUnderTheProgram, ALaterStartHandsItsPhotoOverAndEveryStrokeIsStored) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  DrawView* view = test::drawViewOf(shell);
  const std::string working = view->getWorkingDocumentPath();
  for (int i = 0; i < kStrokes; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  ASSERT_EQ(storedStrokes(working), kStrokes);

  ASSERT_EQ(test::removeTree(programCacheFolder()), "");
  int painted = kStrokes;
  if (GetParam().strokeAfter) {
    test::paintStroke(view->canvas(), view->brush(), 40);
    ++painted;
  }
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  test::TempDir other;
  EXPECT_EQ(laterStart(GetParam().environment(other)), 0) << "the later start did not hand over";
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, 10000));
  EXPECT_EQ(received.at(0).at(0).value<QByteArrayList>(), QByteArrayList{QFile::encodeName(kPhoto)});

  for (int i = 0; i < 2; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  EXPECT_EQ(storedStrokes(working), painted + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Removal, CachesRemovedUnderTheProgram,
    ::testing::Values(LaterStart{"StrokeBeforeTheLaterStart", true, sameEnvironment},
                      LaterStart{"SameRuntimeFolder", false, sameEnvironment},
                      LaterStart{"AnotherRuntimeFolder", false, otherRuntimeFolder},
                      LaterStart{"NoRuntimeFolder", false, noRuntimeFolder},
                      LaterStart{"RuntimeFolderEmptiedToo", false, emptiedRuntimeFolder}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CachesSharedAcrossRuntimeFolders, ALaterStartHandsOverWithAnotherRuntimeFolder) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  test::TempDir runtime;
  EXPECT_EQ(laterStart(otherRuntimeFolder(runtime)), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, 10000));
}

// The user keeps the program's cache folder elsewhere, through a link, and removes the link: a
// later start still hands its photo over, the strokes go on into one document, and it saves whole.
TEST(LinkedCacheFolder, RemovingTheLinkKeepsOneWindowAndEveryStroke) {
  setTamlivoIdentity();
  const fs::path link =
      fs::path(QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).toStdString())
          .parent_path();
  test::TempDir elsewhere;
  fs::remove_all(link);
  fs::create_directories(link.parent_path());
  fs::create_directory_symlink(elsewhere.path(), link);

  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  DrawView* view = test::drawViewOf(shell);
  // The document the program holds: where the link led.
  const fs::path held = elsewhere / "Tamlivo" / fs::path(view->getWorkingDocumentPath()).filename();
  ASSERT_TRUE(fs::exists(held)) << "not kept through the link";
  for (int i = 0; i < kStrokes; ++i) test::paintStroke(view->canvas(), view->brush(), 40);

  fs::remove(link);
  QSignalSpy received(shell.controller().instanceLock(), &InstanceLock::filesReceived);
  EXPECT_EQ(laterStart(QProcessEnvironment::systemEnvironment()), 0) << "a second window";
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, 10000));
  for (int i = 0; i < 2; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  EXPECT_EQ(storedStrokes(held.string()), kStrokes + 2);

  // Saved from the document it holds, not from the path the link gave.
  const fs::path saved = elsewhere / "saved.skdb";
  saveAs(shell, saved);
  EXPECT_EQ(shell.controller().documentAlert(), nullptr) << "the save was refused";
  EXPECT_EQ(storedStrokes(saved.string()), kStrokes + 2);
}

// A program that holds the working document out of reach of the name and the lock file, in another
// network namespace here, with the lock file removed: a start there makes no new document in its
// place but says Tamlivo is running; a SIGTERM ends its alert.
TEST(DocumentHeldOutOfReach, TheDocumentsLockKeepsTheDocument) {
  QProcess probe;
  probe.start("unshare", {"-rn", "true"});
  if (!probe.waitForFinished(test::kHangMs) || probe.exitCode() != 0) GTEST_SKIP() << "no network namespace to start in";
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  DrawView* view = test::drawViewOf(shell);
  const std::string working = view->getWorkingDocumentPath();
  for (int i = 0; i < kStrokes; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  ASSERT_EQ(test::removeTree(programCacheFolder()), "");
  test::paintStroke(view->canvas(), view->brush(), 40);
  const int stored = storedStrokes(working);
  ASSERT_GE(stored, kStrokes) << "the document was not made again";

  QProcess later;
  later.start("unshare", {"-rn", test::tamlivoExecutable(), kPhoto});
  ASSERT_TRUE(later.waitForStarted());
  // Its alert, or its window, waits: ended as a user's session would end it.
  const qint64 pid = later.processId();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return later.state() == QProcess::NotRunning ||
               (test::catchesSignal(pid, SIGTERM) && test::visibleWindowOf(pid).has_value());
      },
      test::kHangMs));
  ASSERT_EQ(later.state(), QProcess::Running) << "ended by itself with " << later.exitCode();
  later.terminate();
  ASSERT_TRUE(later.waitForFinished(test::kHangMs));
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 1) << "it started as a second window";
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

// A save right after the removal, before any stroke made the document again: the copy is read
// from the document's path, where it is made again first.
TEST(SaveRightAfterTheRemoval, HoldsEveryStroke) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  DrawView* view = test::drawViewOf(shell);
  for (int i = 0; i < kStrokes; ++i) test::paintStroke(view->canvas(), view->brush(), 40);
  ASSERT_EQ(test::removeTree(programCacheFolder()), "");
  test::TempDir dir;
  const fs::path saved = dir / "saved.skdb";
  saveAs(shell, saved);
  EXPECT_EQ(shell.controller().documentAlert(), nullptr) << "the save was refused";
  EXPECT_EQ(storedStrokes(saved.string()), kStrokes);
}

}  // namespace
