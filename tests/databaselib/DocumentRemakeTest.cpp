// A document whose folder is removed while it is open (a cache cleaner) is made again at its path
// at the next store: what is queued then is stored in it, whether the store was a pass of the
// writer, a close right after the removal or a direct write; and the folder is made again only
// through folders of this user's or root's, never through a link another user made, nor into a name
// someone else took meanwhile.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <initializer_list>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "RemoveTree.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOrdinaryUser = 65534;

myeventinfo event(int index) {
  myeventinfo e;
  e.EventIndex = index;
  e.EventClass = 5;
  e.StrokeID = index;
  return e;
}

// Stroke s: a cell at (s, 0) with bytes cellPattern(s), and event s.
void storeStroke(CDatabase& db, int stroke) {
  const CellBytes cell = docfix::cellPattern(stroke);
  db.AddCellToQueue(cell.data(), stroke, 0, stroke, 1);
  db.AddEvent(event(stroke));
}

// The strokes of storeStroke the file holds, whole, as "1 2 3".
std::string strokesIn(const fs::path& file) {
  if (!fs::exists(file)) return "no file";
  docfix::RawDb raw(file);
  std::string held;
  for (const std::string& row : raw.rows("SELECT EventIndex FROM EventDataInfo ORDER BY EventIndex")) {
    const int stroke = std::stoi(row);
    const CellBytes cell = docfix::cellPattern(stroke);
    if (raw.cellBytes(stroke, stroke, 0) != std::vector<std::uint8_t>(cell.begin(), cell.end())) continue;
    held += (held.empty() ? "" : " ") + row;
  }
  return held;
}

std::size_t entries(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

class HookScope {
 public:
  explicit HookScope(CDatabase::TestHook hook) { CDatabase::SetTestHook(std::move(hook)); }
  ~HookScope() { CDatabase::SetTestHook({}); }
};

// A document in a folder of its own, the strokes given stored in it, for a cleaner to remove.
struct StoredDocument {
  explicit StoredDocument(std::initializer_list<int> strokes = {1}) {
    for (int stroke : strokes) storeStroke(db, stroke);
    stored = db.WaitQueuesEmpty() == 1;
  }
  void removeFolder() const { EXPECT_EQ(test::removeTree(folder), ""); }

  test::TempDir dir;
  const fs::path folder = dir / "Caches";
  const fs::path path = folder / "doc.skdb";
  const bool made = fs::create_directory(folder);
  CDatabase db{path.string()};
  bool stored = false;
};

// The cleaner's removal and a close at once, many times: each close stores all that was queued.
TEST(DocumentWhoseFolderIsRemoved, AClosedRightAfterTheRemovalHoldsEverythingQueued) {
  constexpr int kRuns = 50;
  constexpr int kEvents = 20;
  int incomplete = 0;
  std::string first;
  for (int run = 0; run < kRuns; ++run) {
    test::TempDir dir;
    const fs::path folder = dir / "Caches";
    const fs::path path = folder / "doc.skdb";
    fs::create_directory(folder);
    {
      CDatabase db(path.string());
      ASSERT_TRUE(db.IsOpen());
      db.AddEvent(event(1));
      ASSERT_EQ(db.WaitQueuesEmpty(), 1);
      ASSERT_EQ(test::removeTree(folder), "");
      for (int index = 2; index <= kEvents + 1; ++index) db.AddEvent(event(index));
    }
    const std::string count =
        fs::exists(path) ? docfix::RawDb(path).one("SELECT COUNT(*) FROM EventDataInfo") : "no file";
    if (count != std::to_string(kEvents + 1) && incomplete++ == 0) first = "run " + std::to_string(run) + ": " + count;
  }
  EXPECT_EQ(incomplete, 0) << "closes that left events out; the first: " << first;
}

// Orders the writer against the test thread's waits: the writer takes nothing before a wait has
// begun, and, once it has noted a failure since then, tries nothing more before that wait has
// ended. A wait then sees every failure the writer notes while it waits, however the threads are
// scheduled.
class WriterBehindTheWait {
 public:
  explicit WriterBehindTheWait(CDatabase& db)
      : m_db(db), m_hook([this](std::string_view point) { onHook(point); }) {}

  // Runs queue (which queues items) and waits for what it queued to be stored: WaitQueuesEmpty's
  // result.
  int queueAndWait(const std::function<void()>& queue) {
    // What an earlier wait left queued is stored first, in no order.
    if (!m_db.IsQueueEmpty()) m_db.WaitQueuesEmpty();
    setWaiting(true);
    queue();
    const int stored = m_db.WaitQueuesEmpty();
    setWaiting(false);
    return stored;
  }

 private:
  void setWaiting(bool waiting) {
    {
      std::lock_guard lock(m_mutex);
      m_begun = m_ended = !waiting;
    }
    m_cv.notify_all();
  }

  void onHook(std::string_view point) {
    if (point == CDatabase::kHookWaitBegun && std::this_thread::get_id() == m_waiter) {
      const bool failed = !m_db.GetStoreFailure().empty();
      {
        std::lock_guard lock(m_mutex);
        m_failedBefore = failed;
        m_begun = true;
      }
      m_cv.notify_all();
    } else if (point == CDatabase::kHookWriterWoken) {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [this] { return m_begun; });
      lock.unlock();
      const bool failed = !m_db.GetStoreFailure().empty();
      lock.lock();
      // A wait that began after a failure waits for the next try: that one is not held.
      if (failed && !m_failedBefore) m_cv.wait(lock, [this] { return m_ended; });
    }
  }

  CDatabase& m_db;
  const std::thread::id m_waiter = std::this_thread::get_id();
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_begun = true;
  bool m_ended = true;
  bool m_failedBefore = false;
  HookScope m_hook;
};

// A save waits for what is queued: right after the removal it finds it stored in the document made
// again, rather than refused for the making alone; and so after the next removal.
TEST(DocumentWhoseFolderIsRemoved, AWaitRightAfterTheRemovalFindsEverythingStored) {
  StoredDocument doc;
  ASSERT_TRUE(doc.stored);
  WriterBehindTheWait order(doc.db);
  for (int stroke : {2, 3}) {
    SCOPED_TRACE(stroke);
    const int stored = order.queueAndWait([&] {
      doc.removeFolder();
      storeStroke(doc.db, stroke);
    });
    EXPECT_EQ(stored, 1) << doc.db.GetStoreFailure();
    EXPECT_EQ(doc.db.GetStoreFailure(), "");
  }
  EXPECT_EQ(strokesIn(doc.path), "1 2 3");
}

// A cleaner that removes the folder once more as soon as it is made again: the try in the document
// made again finds it removed too, and that counts as a failure, said as one, so that a wait ends
// with it rather than following a cleaner that goes on.
TEST(DocumentWhoseFolderIsRemoved, ARemovalFoundAgainByTheTryInTheDocumentMadeAgainIsAFailure) {
  StoredDocument doc;
  ASSERT_TRUE(doc.stored);
  doc.removeFolder();

  bool removedAgain = false;  // on the writer's thread
  const HookScope hook([&](std::string_view point) {
    if (point == CDatabase::kHookRemakeDone && !removedAgain) {
      doc.removeFolder();
      removedAgain = true;
    }
  });
  testing::internal::CaptureStdout();
  storeStroke(doc.db, 2);
  // Ended by that failure, unless the writer met it before the wait began; the next stores.
  doc.db.WaitQueuesEmpty();
  const int next = doc.db.WaitQueuesEmpty();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("failed: No such file or directory" DOC_FOLDER_MADE_AGAIN "; kept to be stored later"),
            std::string::npos)
      << printed;
  EXPECT_EQ(next, 1) << doc.db.GetStoreFailure();
  EXPECT_EQ(strokesIn(doc.path), "1 2");
}

// A direct write (an undo's cut of the redo tail) that finds the folder removed goes into the
// document made again, alone or as the first write of an operation, which goes on there.
TEST(DocumentWhoseFolderIsRemoved, ADirectWriteIsStoredInTheDocumentMadeAgain) {
  for (const bool inOperation : {false, true}) {
    SCOPED_TRACE(inOperation ? "in an operation" : "alone");
    StoredDocument doc({1, 2, 3});
    ASSERT_TRUE(doc.stored);
    doc.removeFolder();
    CDatabase& db = doc.db;

    if (inOperation) {
      ASSERT_EQ(db.BeginOperation(), 0);
    }
    EXPECT_EQ(db.DeleteStrokesAbove(1), 0) << db.GetStoreFailure();
    EXPECT_EQ(db.DeleteEventsAbove(1), 0) << db.GetStoreFailure();
    storeStroke(db, 4);
    if (inOperation) {
      EXPECT_EQ(db.EndOperation(), 0) << db.GetStoreFailure();
    }
    EXPECT_EQ(db.WaitQueuesEmpty(), 1) << db.GetStoreFailure();
    EXPECT_EQ(strokesIn(doc.path), "1 4");
  }
}

// The folder goes while an operation (a stroke) is under way: its transaction's journal goes with
// it, and what the operation wrote before and after is stored all the same, not taken back while
// the file holds it; the next store makes the document again.
TEST(DocumentWhoseFolderIsRemoved, AnOperationUnderWayIsStored) {
  StoredDocument doc;
  ASSERT_TRUE(doc.stored);
  ASSERT_EQ(doc.db.BeginOperation(), 0);
  storeStroke(doc.db, 2);
  ASSERT_EQ(doc.db.WaitQueuesEmpty(), 1) << "in the operation's transaction";
  doc.removeFolder();
  storeStroke(doc.db, 3);
  EXPECT_EQ(doc.db.EndOperation(), 0) << doc.db.GetStoreFailure();
  storeStroke(doc.db, 4);
  EXPECT_EQ(doc.db.WaitQueuesEmpty(), 1) << doc.db.GetStoreFailure();
  EXPECT_EQ(doc.db.GetStoreFailure(), "");
  EXPECT_EQ(strokesIn(doc.path), "1 2 3 4");
}

// The folders made again are the user's alone, whatever umask the program runs under (none here,
// so that every bit they are made with shows): other users may not list what the caches hold.
TEST(DocumentWhoseFolderIsRemoved, TheFoldersMadeAgainAreTheUsersAlone) {
  test::TempDir dir;
  const fs::path top = dir / "cache";
  const fs::path path = top / "Tamlivo" / "Caches" / "doc.skdb";
  fs::create_directories(path.parent_path());
  CDatabase db(path.string());
  ASSERT_TRUE(db.IsOpen());
  storeStroke(db, 1);
  ASSERT_EQ(db.WaitQueuesEmpty(), 1);
  ASSERT_EQ(test::removeTree(top), "");
  {
    const struct UmaskScope {
      mode_t was = umask(0);
      ~UmaskScope() { umask(was); }
    } noMask;
    storeStroke(db, 2);
    ASSERT_EQ(db.WaitQueuesEmpty(), 1) << db.GetStoreFailure();
  }
  for (const fs::path& folder : {top, top / "Tamlivo", path.parent_path()}) {
    struct stat st = {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
}

// A link of the user's own stands where the removed folder was, leading through a folder that is
// not there yet back to itself: the path is missing, but once that folder is made, the walk that
// makes the folders again goes round the link. It is refused for the loop at once, rather than
// following it for ever, and a close ends.
TEST(DocumentWhoseFolderIsRemoved, ALoopOfLinksInItsPlaceIsRefusedAndACloseEnds) {
  test::TempDir dir;
  const fs::path path = dir / "cache" / "Caches" / "doc.skdb";
  fs::create_directories(path.parent_path());
  auto db = std::make_unique<CDatabase>(path.string());
  ASSERT_TRUE(db->IsOpen());
  storeStroke(*db, 1);
  ASSERT_EQ(db->WaitQueuesEmpty(), 1);
  ASSERT_EQ(test::removeTree(dir / "cache"), "");
  fs::create_directory_symlink("not-yet/../cache", dir / "cache");

  std::promise<std::string> refused;
  std::promise<void> closed;
  std::thread store([&] {
    storeStroke(*db, 2);
    const int stored = db->WaitQueuesEmpty();
    refused.set_value(stored == 0 ? db->GetStoreFailure() : "stored");
    db.reset();
    closed.set_value();
  });
  std::future<std::string> refusal = refused.get_future();
  std::future<void> close = closed.get_future();
  const bool ended = refusal.wait_for(test::kHangLimit) == std::future_status::ready &&
                     close.wait_for(test::kHangLimit) == std::future_status::ready;
  if (!ended) {
    // The store's thread cannot be joined: the process ends with the failure.
    ADD_FAILURE() << "the store or the close after it did not end";
    std::fflush(stdout);
    std::_Exit(1);
  }
  store.join();
  EXPECT_EQ(refusal.get(), std::strerror(ELOOP));
}

// Something that came to stand at the document's name while the copy was made stays as it is.
TEST(DocumentWhoseFolderIsRemoved, AFileThatTookTheNameMeanwhileIsNotReplaced) {
  StoredDocument doc;
  ASSERT_TRUE(doc.stored);
  doc.removeFolder();

  const HookScope hook([&](std::string_view point) {
    if (point == CDatabase::kHookRemakeRename) std::ofstream(doc.path) << "someone's";
  });
  testing::internal::CaptureStdout();
  storeStroke(doc.db, 2);
  EXPECT_EQ(doc.db.WaitQueuesEmpty(), 0);
  // Said as the making's refusal: a try after it, made before the wait began, fails for the file.
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find(std::string("could not be made again: ") + std::strerror(EEXIST) + "\n"), std::string::npos)
      << printed;
  std::stringstream kept;
  kept << std::ifstream(doc.path).rdbuf();
  EXPECT_EQ(kept.str(), "someone's");
  EXPECT_EQ(entries(doc.folder), 1u) << "the copy is left beside it";
}

// Another file takes the document's place (another program wrote one there): the store is refused
// for that, rather than as a write to a read-only file, and the other file stays as it is.
TEST(DocumentWhoseFileIsReplaced, IsRefusedForThatAndTheOtherFileStays) {
  StoredDocument doc;
  ASSERT_TRUE(doc.stored);
  std::ofstream(doc.folder / "theirs") << "someone's";
  fs::rename(doc.folder / "theirs", doc.path);
  storeStroke(doc.db, 2);
  EXPECT_EQ(doc.db.WaitQueuesEmpty(), 0);
  EXPECT_EQ(doc.db.GetStoreFailure(), DOC_FILE_REPLACED);
  std::stringstream kept;
  kept << std::ifstream(doc.path).rdbuf();
  EXPECT_EQ(kept.str(), "someone's");
}

// ---- folders planted by another user ------------------------------------------------------------

// Where the cleaner removed "cache" (dir/cache/Caches/doc.skdb), another user plants something:
// before the store that makes the document again, while it makes it, or once it is made.
enum class When {
  BeforeTheStore,
  AtTheRename,   // of the copy, after the folder was checked and made
  OnceMadeAgain  // before the next store
};

struct Planting {
  const char* name;
  When when;
  // Plants, as root, for other in dir: the folder that must get nothing of ours, or an empty path.
  fs::path (*plant)(const fs::path& dir, uid_t user, uid_t other);
  const char* refusal;  // "" when made again
  const char* madeIn;   // where the document is made again, under dir
  bool rootIsAnother = false;  // planted by root: another user only to an ordinary one
};

void makeFolder(const fs::path& folder, uid_t owner, fs::perms perms) {
  fs::create_directory(folder);
  fs::permissions(folder, perms);
  if (lchown(folder.c_str(), owner, owner) != 0) throw std::runtime_error("chown: " + folder.string());
}

// A folder of the other user's that anyone may write in, and a link at dir/cache to it.
fs::path linkToTheirs(const fs::path& dir, uid_t other) {
  makeFolder(dir / "theirs", other, fs::perms::all);
  fs::create_directory_symlink(dir / "theirs", dir / "cache");
  if (lchown((dir / "cache").c_str(), other, other) != 0) throw std::runtime_error("lchown");
  return dir / "theirs";
}

// The folder that was checked moves aside, and a link to theirs takes its place.
fs::path swapForLink(const fs::path& dir, uid_t, uid_t other) {
  fs::rename(dir / "cache", dir / "checked");
  return linkToTheirs(dir, other);
}

const Planting kPlantings[] = {
    {"NothingPlanted", When::BeforeTheStore, [](const fs::path&, uid_t, uid_t) { return fs::path(); }, "", "cache/Caches"},
    {"AFolderAboveMadeByAnotherUser", When::BeforeTheStore,
     [](const fs::path& dir, uid_t, uid_t other) {
       makeFolder(dir / "cache", other, fs::perms::all);
       return dir / "cache";
     },
     "Permission denied", nullptr},
    {"AFolderAboveThatLinksToAnotherUsersFolder", When::BeforeTheStore,
     [](const fs::path& dir, uid_t, uid_t other) { return linkToTheirs(dir, other); },
     "Too many levels of symbolic links", nullptr},
    {"TheDocumentsFolderMadeByAnotherUser", When::BeforeTheStore,
     [](const fs::path& dir, uid_t user, uid_t other) {
       makeFolder(dir / "cache", user, fs::perms::owner_all);
       makeFolder(dir / "cache" / "Caches", other, fs::perms::all);
       return dir / "cache" / "Caches";
     },
     "Permission denied", nullptr},
    // Root's folders are the system's, and may stand above; the document's own is the user's.
    {"TheDocumentsFolderMadeByRoot", When::BeforeTheStore,
     [](const fs::path& dir, uid_t user, uid_t) {
       makeFolder(dir / "cache", user, fs::perms::owner_all);
       makeFolder(dir / "cache" / "Caches", 0, fs::perms::all);
       return dir / "cache" / "Caches";
     },
     "Permission denied", nullptr, true},
    // A link the user or root made leads where they chose (a cache moved to another disk); where it
    // leads is checked as any folder on the way.
    {"AFolderAboveThatLinksToTheUsersOwnFolder", When::BeforeTheStore,
     [](const fs::path& dir, uid_t user, uid_t) {
       makeFolder(dir / "mine", user, fs::perms::owner_all);
       fs::create_directory_symlink("mine", dir / "cache");
       if (lchown((dir / "cache").c_str(), user, user) != 0) throw std::runtime_error("lchown");
       return fs::path();
     },
     "", "cache/Caches"},
    {"AFolderAboveThatRootLinkedToAnotherUsersFolder", When::BeforeTheStore,
     [](const fs::path& dir, uid_t, uid_t other) {
       makeFolder(dir / "theirs", other, fs::perms::all);
       fs::create_directory_symlink(dir / "theirs", dir / "cache");
       return dir / "theirs";
     },
     "Permission denied", nullptr},
    {"AFolderAboveSwappedForALinkWhileMade", When::AtTheRename, swapForLink, "", "checked/Caches"},
    {"AFolderAboveSwappedForALinkOnceMade", When::OnceMadeAgain, swapForLink, "", "checked/Caches"},
};

// What the user runs as: root here, or an ordinary user in a forked child.
enum class User { Root, Ordinary };

struct PlantedCase {
  Planting planting;
  User user;
};

void PrintTo(const PlantedCase& c, std::ostream* out) {
  *out << c.planting.name << (c.user == User::Root ? "AsRoot" : "AsAnOrdinaryUser");
}

// The failures of a run, as text.
struct Failures {
  std::string text;
  template <class A, class B>
  void expectEq(const A& actual, const B& expected, const std::string& what) {
    if (actual == expected) return;
    std::ostringstream line;
    line << what << ": " << actual << ", expected " << expected << "\n";
    text += line.str();
  }
};

// The document at dir/cache/Caches/doc.skdb with stroke 1 stored; the cleaner removes dir/cache,
// someone plants (plant runs as root), and stroke 2 is stored or refused.
std::string plantedRun(const Planting& p, const fs::path& dir, const std::function<void()>& plant) {
  Failures failures;
  const fs::path path = dir / "cache" / "Caches" / "doc.skdb";
  fs::create_directories(path.parent_path());
  CDatabase db(path.string());
  if (!db.IsOpen()) return "not open: " + db.GetOpenRefusal();
  storeStroke(db, 1);
  failures.expectEq(db.WaitQueuesEmpty(), 1, "the first store");
  if (const std::string why = test::removeTree(dir / "cache"); !why.empty()) return why;
  bool planted = p.when == When::BeforeTheStore;
  if (planted) plant();
  const HookScope hook([&](std::string_view point) {
    // Called on the waiting thread too: the point is read first, the writer's own flag only there.
    if (point == CDatabase::kHookRemakeRename && p.when == When::AtTheRename && !planted) {
      planted = true;
      plant();
    }
  });
  storeStroke(db, 2);
  const bool made = p.refusal[0] == '\0';
  failures.expectEq(db.WaitQueuesEmpty(), made ? 1 : 0, "the store after the removal");
  failures.expectEq(db.GetStoreFailure(), p.refusal, "its failure");
  if (made) {
    if (p.when == When::OnceMadeAgain) plant();
    storeStroke(db, 3);
    failures.expectEq(db.WaitQueuesEmpty(), 1, "a store in the document made again");
    failures.expectEq(strokesIn(dir / p.madeIn / "doc.skdb"), "1 2 3", "the document made again");
  }
  return failures.text;
}

// Runs body as user, here (root) or in a child that drops to the ordinary user; body calls its
// argument where the other user plants, and that runs here, as root. Body's failures, as text.
std::string runAs(User user, const std::function<std::string(const std::function<void()>&)>& body,
                  const std::function<void()>& plant) {
  if (user == User::Root) return body(plant);
  int toParent[2], toChild[2];
  if (pipe(toParent) != 0 || pipe(toChild) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(toParent[0]);
    close(toChild[1]);
    std::string result;
    if (setgroups(0, nullptr) != 0 || setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0 ||
        setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0) {
      result = std::string("dropping to the ordinary user: ") + std::strerror(errno);
    } else {
      result = body([&] {
        char byte = 'p';
        if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1) _exit(3);
      });
    }
    result.insert(0, "r");
    if (write(toParent[1], result.data(), result.size()) != ssize_t(result.size())) _exit(2);
    _exit(0);
  }
  close(toParent[1]);
  close(toChild[0]);
  std::string result;
  char byte;
  while (read(toParent[0], &byte, 1) == 1) {
    if (byte == 'r') {
      char buffer[512];
      for (ssize_t n; (n = read(toParent[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
      break;
    }
    plant();
    byte = 'k';
    if (write(toChild[1], &byte, 1) != 1) break;
  }
  close(toParent[0]);
  close(toChild[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += "the child ended with status " + std::to_string(status);
  return result;
}

class PlantedFolder : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedFolder, IsNotGoneThroughAndGetsNothingOfOurs) {
  if (geteuid() != 0) GTEST_SKIP() << "planting another user's folder takes root";
  const auto& [p, user] = GetParam();
  test::TempDir dir;
  // As root the other user is the ordinary one; as that user, a third.
  const uid_t self = user == User::Root ? 0 : kOrdinaryUser;
  const uid_t other = user == User::Root ? kOrdinaryUser : kOrdinaryUser - 1;
  ASSERT_EQ(chown(dir.path().c_str(), self, self), 0);
  fs::path theirs;
  const std::string failures = runAs(
      user, [&](const std::function<void()>& plant) { return plantedRun(p, dir.path(), plant); },
      [&] { theirs = p.plant(dir.path(), self, other); });
  EXPECT_EQ(failures, "");
  if (!theirs.empty()) {
    EXPECT_EQ(entries(theirs), 0u) << "something of ours is in " << theirs;
  }
  if (!p.madeIn || std::string(p.madeIn) != "cache/Caches") {
    EXPECT_FALSE(fs::exists(dir / "cache" / "Caches" / "doc.skdb"));
  }
}

std::vector<PlantedCase> plantedCases() {
  std::vector<PlantedCase> cases;
  for (User user : {User::Root, User::Ordinary})
    for (const Planting& p : kPlantings)
      if (user == User::Ordinary || !p.rootIsAnother) cases.push_back({p, user});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(DocumentWhoseFolderIsRemoved, PlantedFolder, testing::ValuesIn(plantedCases()),
                         [](const testing::TestParamInfo<PlantedCase>& info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });

}  // namespace
