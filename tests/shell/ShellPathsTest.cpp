// Folders, the private temporary folder, bundle resources, the clock, imported copies' names and
// the web addresses, with the test's own folders and a decimal-comma locale.

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "CreatedFiles.h"
#include "DecimalCommaLocale.h"
#include "DocumentGlScope.h"
#include "ImageToBuffer.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "PathHelpers.h"
#include "ResourceLocator.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that is missing or cannot be opened gives the empty
// string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's contents; a failed write is not reported.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Returns only the permission bits, for comparing with 0700; a path stat cannot reach gives 0, so
// a missing folder fails such a check.
unsigned modeOf(const std::string& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Lists the entries of folder that carry the working-folder name prefix. The error_code form turns
// a missing or unreadable folder into an empty list rather than an exception.
std::vector<fs::path> temporaryFoldersIn(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().starts_with("tamlivo-")) found.push_back(entry.path());
  }
  return found;
}

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  // Saves any earlier value before changing the variable; a null value unsets it.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // Puts back the saved value, or unsets the variable if it had none before.
  ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

 private:
  // Kept as a pointer, not copied, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* m_name;
  std::optional<std::string> m_old;
};

// The environment the user's program has: this suite's locale fixture points the C library at the
// build's own locales, under which the program's setlocale loses memory of the library's own.
QProcessEnvironment programEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Only LOCPATH is dropped; the rest of the test's environment goes to the program unchanged.
  env.remove("LOCPATH");
  return env;
}

class ShellPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's locale member is built before SetUp runs; the assertion stops the test if it
    // could not be set.
    setTamlivoIdentity();
    ASSERT_TRUE(m_locale.ok());
  }
  // Removes the process's temporary folder after each test, so the next test's first
  // getTemporaryDirectory makes a new one.
  void TearDown() override { removeTemporaryDirectory(); }
  test::ScopedDecimalCommaLocale m_locale;
};

TEST_F(ShellPaths, DocumentsAndCachesAreMadeWhenMissing) {
  const std::string documents = getDocumentsDirectory();
  const std::string caches = getCachesDirectory();
  EXPECT_TRUE(documents.ends_with("/Documents")) << documents;
  EXPECT_TRUE(caches.ends_with("/Tamlivo/Tamlivo")) << caches;
  // Removes both folders so the second calls must make them again and still return the same paths.
  fs::remove_all(documents);
  fs::remove_all(caches);
  EXPECT_EQ(getDocumentsDirectory(), documents);
  EXPECT_EQ(getCachesDirectory(), caches);
  EXPECT_TRUE(fs::is_directory(documents));
  EXPECT_TRUE(fs::is_directory(caches));
}

TEST_F(ShellPaths, TemporaryFolderIsPrivateAndInTheRuntimeFolderOnlyWhenThatIsPrivate) {
  test::TempDir runtime;
  fs::create_directory(runtime / "private");
  fs::permissions(runtime / "private", fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory(runtime / "shared");
  fs::permissions(runtime / "shared", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  // A plain file, so that XDG_RUNTIME_DIR can point at something that is not a folder.
  writeFile(runtime / "file", "x");
  const std::string caches = getCachesDirectory();
  // Only a folder with mode 0700 is used as the parent. An unset variable, a group-readable folder
  // or a file all fall back to the caches folder.
  const struct {
    std::optional<std::string> runtime;
    std::string parent;
  } cases[] = {
      {(runtime / "private").string(), (runtime / "private").string()},
      {std::nullopt, caches},
      {(runtime / "shared").string(), caches},
      {(runtime / "file").string(), caches},
  };
  for (const auto& c : cases) {
    // Created inside the loop, so each case's value is undone at the end of its iteration.
    ScopedEnv env("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
    const std::string dir = getTemporaryDirectory();
    SCOPED_TRACE(c.runtime.value_or("unset"));
    EXPECT_EQ(fs::path(dir).parent_path().string(), c.parent);
    EXPECT_TRUE(fs::path(dir).filename().string().starts_with("tamlivo-")) << dir;
    EXPECT_EQ(modeOf(dir), 0700u);
    // A second call in the same process returns the folder made by the first.
    EXPECT_EQ(getTemporaryDirectory(), dir) << "one folder a process";
    // Removed at the end of each case, so the next case's call has to make a new folder under its
    // own parent.
    removeTemporaryDirectory();
    EXPECT_FALSE(fs::exists(dir));
  }
}

// The codecs decode some formats from a copy of the file (a PFM here): made in memory, in neither
// the private folder nor the shared /tmp.
TEST_F(ShellPaths, PictureCopiesAreMadeInMemory) {
  const std::string dir = getTemporaryDirectory();
  ASSERT_FALSE(dir.empty());
  test::TempDir pictures;
  const std::string pfm = "Pf\n1 1\n-1.0\n" + std::string("\0\0\0\x3F", 4);  // one grey 0.5
  writeFile(pictures / "grey.pfm", pfm);
  // Records the files created in the private folder and in /tmp while the picture is read, so a
  // copy made on disk in either place would show up.
  test::CreatedFiles made(dir), shared("/tmp");
  ASSERT_TRUE(made.ok() && shared.ok());
  int width = 0, height = 0;
  ASSERT_EQ(GetImageInfo((pictures / "grey.pfm").c_str(), false, &width, &height, nullptr, 1), 0);
  EXPECT_EQ(width, 1);
  // No file was made in the private folder, and the folder is empty afterwards, so no copy was
  // made and then deleted there.
  EXPECT_EQ(made.names(), std::vector<std::string>());
  for (const std::string& name : shared.names()) EXPECT_FALSE(name.starts_with("picture.")) << name;
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ShellPaths, TemporaryFolderGoesWhenTheProgramEnds) {
  test::TempDir runtime;
  // The runtime folder is made 0700 so the program chooses it over the caches folder.
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  QProcessEnvironment env = programEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
  // The running program's folder appears only once it is made, so the test waits for exactly one.
  auto program = test::startTamlivoProcess({}, env);
  ASSERT_TRUE(QTest::qWaitFor([&] { return temporaryFoldersIn(runtime.path()).size() == 1; }, test::kHangMs));
  const fs::path dir = temporaryFoldersIn(runtime.path())[0];
  EXPECT_EQ(modeOf(dir.string()), 0700u);
  ::kill(pid_t(program->processId()), SIGTERM);
  // The folder is made early: the program finishes starting before it quits, which under the
  // sanitizers takes longer than half a minute.
  ASSERT_TRUE(program->waitForFinished(test::kHangMs));
  // SIGTERM must end the program normally, with exit code 0, and its folder must be gone by the
  // time it has finished.
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(ShellPaths, AKilledProgramsTemporaryFolderGoesAtTheNextStart) {
  QProcessEnvironment env = programEnvironment();
  // With no runtime folder set, the program's working folder goes into the caches folder.
  env.remove("XDG_RUNTIME_DIR");
  const fs::path caches = getCachesDirectory();
  auto program = test::startTamlivoProcess({}, env);
  ASSERT_TRUE(QTest::qWaitFor([&] { return temporaryFoldersIn(caches).size() == 1; }, test::kHangMs));
  const fs::path left = temporaryFoldersIn(caches)[0];
  // QProcess::kill sends SIGKILL on Unix, so the program gets no chance to remove its folder.
  program->kill();
  ASSERT_TRUE(program->waitForFinished(test::kHangMs));
  ASSERT_TRUE(fs::exists(left));
  // A folder that only shares the name prefix must survive the sweep at the next start.
  const fs::path unrelated = caches / "tamlivo-notes";
  fs::create_directory(unrelated);

  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(unrelated));
}

// One Tamlivo runs per user: once a start holds the lock, every other working folder of ours is a
// killed program's, wherever it lives. Folders that only look like ours stay.
TEST(StaleWorkingFolders, AKilledProgramsFolderInTheRuntimeFolderGoesAtTheNextStart) {
  test::TempDir runtime;
  // Set in this process as well, so the shell launched later in this test sweeps the same runtime
  // folder.
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().c_str());
  QProcessEnvironment env = programEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
  // Longer than 1472 pixels: the plug-in keeps a scaled copy in the working folder.
  test::TempDir photos;
  const fs::path photo = photos / "holiday.png";
  QImage picture(1600, 120, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(photo.string()), "PNG"));
  auto program = test::startTamlivoProcess({QString::fromStdString(photo.string())}, env);
  fs::path left;
  // Waits for the scaled copy, not just for the folder, so the folder is known to be in use before
  // the program is killed.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto found = temporaryFoldersIn(runtime.path());
        if (found.size() == 1) left = found[0];
        return !left.empty() && fs::exists(left / "PhotoImage_Resize" / "holiday.png");
      },
      test::kHangMs));
  program->kill();
  ASSERT_TRUE(program->waitForFinished(test::kHangMs));
  ASSERT_TRUE(fs::exists(left / "PhotoImage_Resize" / "holiday.png"));

  // Not ours: another name, a link to a folder, a folder others may enter, another user's.
  fs::create_directory(runtime / "tamlivo-notes");
  fs::permissions(runtime / "tamlivo-notes", fs::perms::owner_all, fs::perm_options::replace);
  test::TempDir elsewhere;
  writeFile(elsewhere / "kept.txt", "x");
  fs::create_directory_symlink(elsewhere.path(), runtime / "tamlivo-Link01");
  fs::create_directory(runtime / "tamlivo-Open01");
  fs::permissions(runtime / "tamlivo-Open01", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  std::vector<fs::path> kept = {runtime / "tamlivo-notes", runtime / "tamlivo-Link01", runtime / "tamlivo-Open01"};
  // Only root can give a folder to another user (uid and gid 65534), so that case is checked only
  // when running as root.
  if (::geteuid() == 0) {
    fs::create_directory(runtime / "tamlivo-Othr01");
    fs::permissions(runtime / "tamlivo-Othr01", fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown((runtime / "tamlivo-Othr01").c_str(), 65534, 65534), 0);
    kept.push_back(runtime / "tamlivo-Othr01");
  }

  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  EXPECT_FALSE(fs::exists(left));
  // symlink_status checks the link itself, so a kept link whose target has gone still counts.
  for (const fs::path& folder : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(folder))) << folder;
  EXPECT_TRUE(fs::is_symlink(runtime / "tamlivo-Link01"));
  // The link's target keeps its file: the sweep did not follow the link into it.
  EXPECT_EQ(readFile(elsewhere / "kept.txt"), "x");
  // The new program's own folder is made after the sweep.
  EXPECT_EQ(fs::path(getTemporaryDirectory()).parent_path(), runtime.path());
  EXPECT_TRUE(fs::is_directory(getTemporaryDirectory()));
  removeTemporaryDirectory();
}

// The sweep looks at the folders first and removes them after: a folder that took a stale one's
// place meanwhile is not the one it judged, and stays. The old one is moved aside, not removed, so
// that the new one cannot be given its inode.
TEST(StaleWorkingFolders, AFolderPutInAStaleOnesPlaceAfterTheLookStays) {
  // No program is started here; the sweep is called directly in this process.
  setTamlivoIdentity();
  test::TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().c_str());
  for (const char* name : {"tamlivo-Swap01", "tamlivo-Dead01"}) {
    fs::create_directory(runtime / name);
    fs::permissions(runtime / name, fs::perms::owner_all, fs::perm_options::replace);
  }
  const fs::path swapped = runtime / "tamlivo-Swap01";
  bool replaced = false;
  // The hook is called with each folder's path between the look and the removal. For the Swap
  // folder it moves the judged folder aside and puts a new one with a file in its place; it
  // ignores every other folder.
  setSweepPauseForTesting([&](const std::string& folder) {
    if (folder != swapped.string()) return;
    fs::rename(swapped, runtime / "aside");
    fs::create_directory(swapped);
    fs::permissions(swapped, fs::perms::owner_all, fs::perm_options::replace);
    writeFile(swapped / "new.txt", "x");
    replaced = true;
  });
  removeLeftoverTemporaryDirectories();
  // Resets the hook, so later sweeps do not call a lambda that refers to this test's locals.
  setSweepPauseForTesting({});
  ASSERT_TRUE(replaced) << "the sweep did not choose the stale folder";
  // The Dead folder is not touched by the hook, so its removal shows that the sweep ran to the
  // end.
  EXPECT_FALSE(fs::exists(runtime / "tamlivo-Dead01")) << "the sweep did not run";
  EXPECT_EQ(readFile(swapped / "new.txt"), "x") << "the folder put in its place was removed";
}

// One runtime folder serves all of a user's sessions, each with its own home or cache folder and
// so its own single-instance lock: a start sweeps only the working folders no running program
// holds, whoever started them.
enum class Differs { Home, CacheFolder };

// How the first program's session differs from the second, and whether it is killed before the
// second starts.
struct FirstProgram {
  const char* name;
  Differs differs;
  bool killed;
};

void PrintTo(const FirstProgram& row, std::ostream* os) { *os << row.name; }

// Each row starts a first program in a shared runtime folder, then launches a second session in
// this process.
class RunningProgramKeepsItsFolder : public ::testing::TestWithParam<FirstProgram> {};

TEST_P(RunningProgramKeepsItsFolder, OnlyWhenItIsGoneDoesALaterStartRemoveIt) {
  const FirstProgram& row = GetParam();
  test::TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().c_str());
  test::TempDir otherFolder;
  QProcessEnvironment env = programEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
  const QString other = QString::fromStdString(otherFolder.path().string());
  if (row.differs == Differs::Home) {
    env.insert("HOME", other);
    // The XDG folder variables take precedence over HOME, so they are removed to make the home
    // setting decide the cache folder.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) env.remove(name);
  } else {
    // Only the cache folder differs; HOME stays the same as the second session's.
    env.insert("XDG_CACHE_HOME", other);
  }
  // Longer than 1472 pixels: the plug-in keeps a scaled copy in the working folder.
  test::TempDir photos;
  const fs::path photo = photos / "holiday.png";
  QImage picture(1600, 120, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(photo.string()), "PNG"));
  auto first = test::startTamlivoProcess({QString::fromStdString(photo.string())}, env);
  fs::path folder;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto found = temporaryFoldersIn(runtime.path());
        if (found.size() == 1) folder = found[0];
        // Waits for the scaled copy, so the first program is known to be using the folder before
        // the second starts.
        return !folder.empty() && fs::exists(folder / "PhotoImage_Resize" / "holiday.png");
      },
      test::kHangMs));
  // Killed rows leave the folder to a program that is gone; the others keep it running while the
  // second starts.
  if (row.killed) {
    first->kill();
    ASSERT_TRUE(first->waitForFinished(test::kHangMs));
  }
  // Made by no program: the sweep must take it, so that it is seen to have run.
  fs::create_directory(runtime / "tamlivo-Dead01");
  fs::permissions(runtime / "tamlivo-Dead01", fs::perms::owner_all, fs::perm_options::replace);

  {
    test::LaunchedShell second;
    ASSERT_TRUE(second.launched());
    EXPECT_FALSE(fs::exists(runtime / "tamlivo-Dead01"));
    // The first program's folder survives only while it runs; once it has been killed, the second
    // start removes it.
    EXPECT_EQ(fs::exists(folder / "PhotoImage_Resize" / "holiday.png"), !row.killed) << folder;
    if (!row.killed) {
      EXPECT_EQ(first->state(), QProcess::Running);
      EXPECT_EQ(modeOf(folder.string()), 0700u);
    }
    // Removed inside the scope, while the second session still runs.
    removeTemporaryDirectory();
  }
  // Kills the first program in every row; a killed row's process has already finished.
  first->kill();
  first->waitForFinished(test::kHangMs);
}

INSTANTIATE_TEST_SUITE_P(
    SharedRuntimeFolder, RunningProgramKeepsItsFolder,
    ::testing::Values(FirstProgram{"AnotherHome", Differs::Home, false},
                      FirstProgram{"AnotherCacheFolder", Differs::CacheFolder, false},
                      FirstProgram{"AnotherHomeKilled", Differs::Home, true},
                      FirstProgram{"AnotherCacheFolderKilled", Differs::CacheFolder, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellPaths, BundleResourcesByNameAndType) {
  const std::string brush = getBundleResourcePath("brush", "dat");
  EXPECT_TRUE(brush.ends_with("/brush.dat")) << brush;
  EXPECT_TRUE(fs::is_regular_file(brush));
  // A missing file, a name that climbs out of the resource root, and a null name all give the
  // empty string.
  EXPECT_EQ(getBundleResourcePath("missing", "png"), "");
  EXPECT_EQ(getBundleResourcePath("../x", "txt"), "");
  EXPECT_EQ(getBundleResourcePath(nullptr, "txt"), "");
}

TEST_F(ShellPaths, FavouritesFileIsCopiedOnceAndAnEditedCopySurvives) {
  const fs::path path = getFavouriteBrushConfigPath();
  EXPECT_EQ(path, fs::path(getDocumentsDirectory()) / "favouritebrushconfig.txt");
  // The first call copies the shipped file into the documents folder.
  EXPECT_EQ(readFile(path), "brush_1\npen_1\n");
  writeFile(path, "pen_1\n");
  // A later call leaves an edited copy as it is rather than copying the shipped one over it.
  EXPECT_EQ(getFavouriteBrushConfigPath(), path.string());
  EXPECT_EQ(readFile(path), "pen_1\n");
}

TEST_F(ShellPaths, ClockKeepsFractionsOfASecond) {
  const double t1 = getTimeIntervalSince1970();
  // A 2 ms sleep must show as a difference above zero and below a second, which only a clock with
  // fractions of a second can give.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double t2 = getTimeIntervalSince1970();
  EXPECT_GT(t2, t1);
  EXPECT_LT(t2 - t1, 1.0);
  const double now = double(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  // Whole seconds of the system clock, so the allowed distance is 2 s.
  EXPECT_NEAR(t2, now, 2.0);
}

TEST_F(ShellPaths, ImportedCopiesAreNamedByTheTimeAndKeepTheExtension) {
  const struct {
    const char* source;
    const char* path;
  } cases[] = {
      {"cat.png", "/D/1700000000.123456.png"},       {"/home/u/photo.backup.JPG", "/D/1700000000.123456.JPG"},
      {"/a.b/file", "/D/1700000000.123456"},         {"noext", "/D/1700000000.123456"},
      {"/x/.hidden", "/D/1700000000.123456.hidden"},
  };
  for (const auto& c : cases) {
    // The name is the time with six decimals, then the extension after the last dot of the file
    // name only. A dot in a folder name does not count, a name with no dot gets no extension, and
    // a hidden file's name after its dot becomes the extension.
    EXPECT_EQ(MainView::importedImagePath("/D", 1700000000.123456, c.source), c.path) << c.source;
  }
}

TEST_F(ShellPaths, ImportingOneFileTwiceLeavesTwoIdenticalCopies) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  test::TempDir source;
  writeFile(source / "cat.png", "not really a picture");
  const fs::path documents = getDocumentsDirectory();
  // Counts the documents folder first, so the check after import finds exactly two new entries and
  // nothing else.
  const auto before = std::distance(fs::directory_iterator(documents), {});
  {
    DocumentGlScope scope;
    // Two imports in one scope still get different names, and each copy keeps the source's bytes.
    shell.mainView()->importImage((source / "cat.png").c_str());
    shell.mainView()->importImage((source / "cat.png").c_str());
  }
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(documents)) {
    if (entry.path().extension() == ".png") copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(documents), {}), before + 2);
  for (const auto& copy : copies) EXPECT_EQ(readFile(copy), "not really a picture");
  EXPECT_NE(copies[0], copies[1]);
}

TEST_F(ShellPaths, AddressesFallBackToTheShippedTutorialAndToNoRatingPage) {
  test::TempDir bundleRoot;
  writeFile(bundleRoot / "tutorial.html", "<html></html>");
  // Points the bundle at a test folder holding a shipped tutorial and the two address files.
  bundle::setResourceRoot(bundleRoot.path());
  const QUrl shipped = QUrl::fromLocalFile(QString::fromStdString((bundleRoot / "tutorial.html").string()));
  // Both addresses accept http and https addresses with a host. A file address is taken for the
  // tutorial but not for the rating. Anything else falls back to the shipped tutorial page and to
  // an empty rating address.
  const struct {
    const char* configured;
    QUrl tutorial;
    QUrl rating;
  } cases[] = {
      {"", shipped, QUrl()},
      {"javascript:x", shipped, QUrl()},
      {"ftp://x", shipped, QUrl()},
      {"https://", shipped, QUrl()},
      {"https://example.test/page", QUrl("https://example.test/page"), QUrl("https://example.test/page")},
      {"http://example.test/", QUrl("http://example.test/"), QUrl("http://example.test/")},
      {"file:///srv/help/index.html", QUrl("file:///srv/help/index.html"), QUrl()},
  };
  for (const auto& c : cases) {
    writeFile(bundleRoot / "tutorialurl.txt", std::string(c.configured) + "\n");
    writeFile(bundleRoot / "ratingurl.txt", std::string(c.configured) + "\n");
    EXPECT_EQ(getTutorialUrl(), c.tutorial) << c.configured;
    EXPECT_EQ(getRatingUrl(), c.rating) << c.configured;
  }
  // With no address file at all, the tutorial is still the shipped page.
  fs::remove(bundleRoot / "tutorialurl.txt");
  EXPECT_EQ(getTutorialUrl(), shipped);
  // Resets the resource root, so later tests use the bundle's own resources.
  bundle::setResourceRoot({});
}

}  // namespace
