// A document that a running program writes is not taken over by another: the other sees it held
// (Doc_FileHeldElsewhere, which a start asks before it makes its working document anew) and
// cannot open it. Every connection of the holding process shares the claim, it follows the
// document when a removed folder makes it be made again, and it goes with its holder, however
// that ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <vector>

#include "Database.h"
#include "RemoveTree.h"
#include "TempDir.h"
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

// Another program with the document open: a forked child that opens it, answers each command
// with one byte once done, and is killed when the object goes.
class Holder {
 public:
  // Commands: 'o' open one more connection (answers 'y' when it opened), 'c' close the newest,
  // 's' store an event and wait until it is stored, 'p' start a program that outlives it.
  explicit Holder(const fs::path& document) {
    int toChild[2], toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      serve(document, toChild[0], toParent[1]);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    m_commands = toChild[1];
    m_answers = toParent[0];
  }
  ~Holder() { end(); }

  char ask(char command) {
    char answer = 0;
    if (::write(m_commands, &command, 1) != 1 || ::read(m_answers, &answer, 1) != 1) return 0;
    return answer;
  }

  // Killed, as a program can be: no close runs.
  void end() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    ::close(m_commands);
    ::close(m_answers);
    m_pid = -1;
  }

 private:
  static void serve(const fs::path& document, int commands, int answers) {
    std::vector<std::unique_ptr<CDatabase>> open;
    int events = 0;
    for (char command; ::read(commands, &command, 1) == 1;) {
      char answer = 'y';
      if (command == 'o') {
        open.push_back(std::make_unique<CDatabase>(document.string()));
        if (!open.back()->IsOpen()) answer = 'n';
      } else if (command == 'c' && !open.empty()) {
        open.pop_back();
      } else if (command == 's' && !open.empty()) {
        myeventinfo event;
        event.EventIndex = ++events;
        event.EventClass = 5;
        open.back()->AddEvent(event);
        if (open.back()->WaitQueuesEmpty() != 1) answer = 'n';
      } else if (command == 'p') {
        startLongerLivedProgram();
      }
      if (::write(answers, &answer, 1) != 1) return;
    }
  }

  // sleep, off the test's output (which the test runner reads to its end); returns once it runs.
  static void startLongerLivedProgram() {
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) return;
    if (::fork() == 0) {
      const int none = ::open("/dev/null", O_WRONLY);
      ::dup2(none, STDOUT_FILENO);
      ::dup2(none, STDERR_FILENO);
      ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(started[1]);
    char none;
    [[maybe_unused]] ssize_t n = ::read(started[0], &none, 1);  // the end of the file at the exec
    ::close(started[0]);
  }

  pid_t m_pid = -1;
  int m_commands = -1;
  int m_answers = -1;
};

bool heldElsewhere(const fs::path& document) { return Doc_FileHeldElsewhere(document.c_str()) == 1; }

TEST(DocumentLock, ARunningProgramsDocumentIsNotTakenOver) {
  test::TempDir dir;
  const fs::path document = dir / "doc.skdb";
  EXPECT_FALSE(heldElsewhere(document)) << "no file";
  Holder holder(document);
  ASSERT_EQ(holder.ask('o'), 'y');

  EXPECT_TRUE(heldElsewhere(document));
  {
    const CDatabase db(document.string());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetOpenRefusal(), "The document is in use by another running program");
  }
  char why[DOC_STRING_MAX] = "";
  EXPECT_EQ(Doc_CreateFile(document.c_str(), why), -1);
  EXPECT_TRUE(fs::exists(document)) << "the held document was removed";
  EXPECT_EQ(holder.ask('s'), 'y') << "the holder cannot store any more";

  // A holder that was killed holds nothing.
  holder.end();
  EXPECT_FALSE(heldElsewhere(document));
  const CDatabase db(document.string());
  EXPECT_TRUE(db.IsOpen()) << db.GetOpenRefusal();
  EXPECT_FALSE(heldElsewhere(document)) << "this process's own claim";
}

// The playback reads the working document while the canvas writes it, each on its connection.
TEST(DocumentLock, TheConnectionsOfOneProgramShareItsClaimUntilTheLastCloses) {
  test::TempDir dir;
  const fs::path document = dir / "doc.skdb";
  Holder holder(document);
  ASSERT_EQ(holder.ask('o'), 'y');
  EXPECT_EQ(holder.ask('o'), 'y') << "the program's second connection was refused";
  EXPECT_EQ(holder.ask('s'), 'y');
  EXPECT_EQ(holder.ask('c'), 'y');
  EXPECT_TRUE(heldElsewhere(document)) << "released while a connection was open";
  EXPECT_EQ(holder.ask('c'), 'y');
  EXPECT_FALSE(heldElsewhere(document)) << "held after every connection closed";
}

// A cache cleaner removed the folder; the holder's next store made the document again there.
TEST(DocumentLock, TheClaimFollowsTheDocumentMadeAgain) {
  test::TempDir dir;
  const fs::path folder = dir / "Caches";
  const fs::path document = folder / "doc.skdb";
  fs::create_directory(folder);
  Holder holder(document);
  ASSERT_EQ(holder.ask('o'), 'y');
  ASSERT_EQ(test::removeTree(folder), "");
  EXPECT_FALSE(heldElsewhere(document));

  holder.ask('s');
  ASSERT_TRUE(fs::exists(document)) << "not made again";
  EXPECT_TRUE(heldElsewhere(document));
  char why[DOC_STRING_MAX] = "";
  EXPECT_EQ(Doc_CreateFile(document.c_str(), why), -1);
  EXPECT_EQ(holder.ask('s'), 'y');

  // A program it started (a browser) lives on: the claim goes with the holder all the same.
  EXPECT_EQ(holder.ask('p'), 'y');
  holder.end();
  EXPECT_FALSE(heldElsewhere(document)) << "a program the holder started kept its claim";
}

}  // namespace
