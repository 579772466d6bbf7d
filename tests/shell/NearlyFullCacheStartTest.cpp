// The built program started with the GL driver's shader cache on a disk with little room left: a
// small tmpfs in a mount namespace of the program's own, filled before the start, and found where
// the driver looks: XDG_CACHE_HOME, which holds the working document too, or MESA_SHADER_CACHE_DIR,
// the driver's alone (no byte left). The window shows and the program ends normally when asked:
// the driver's mapped cache index must not kill it with SIGBUS. On a full one the start alerts that
// the working document cannot be made, and a termination signal ends it there too. A file size
// limit is met the same way.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>

#include "LaunchedShell.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace {

// Mounts a 4 MiB tmpfs on $1, fills it to leave $2 bytes and runs the rest of the arguments with
// the variable named $3 set to the tmpfs.
const char kOnNearlyFullCache[] = R"(set -e
dir=$1; room=$2; variable=$3; shift 3
mount -t tmpfs -o size=4m tmpfs "$dir"
free=$(( $(stat -f -c '%a * %S' "$dir") ))
head -c $(( free - room )) /dev/zero > "$dir/fill"
export "$variable=$dir"
exec "$@")";

// A user and mount namespace is what a test without root may have to mount a tmpfs.
bool namespacesAvailable() {
  QProcess probe;
  probe.start("unshare", {"-rm", "true"});
  return probe.waitForFinished(test::kHangMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

bool runsTamlivo(qint64 pid) {
  return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() ==
         QFileInfo(test::tamlivoExecutable()).canonicalFilePath();
}

TEST(NearlyFullCacheStart, TheWindowShowsAndTheProgramEndsNormally) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no user and mount namespace to mount a tmpfs in";
  const struct {
    const char* variable;
    int roomKb;
  } cases[] = {{"XDG_CACHE_HOME", 100}, {"XDG_CACHE_HOME", 150}, {"MESA_SHADER_CACHE_DIR", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " with " + std::to_string(c.roomKb) + " KB left");
    test::TempDir mountPoint;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start("unshare", {"-rm", "sh", "-c", kOnNearlyFullCache, "sh",
                              QString::fromStdString(mountPoint.path().string()), QString::number(c.roomKb * 1024),
                              c.variable, test::tamlivoExecutable()});
    ASSERT_TRUE(program.waitForStarted());

    bool shown = false;
    const bool settled = QTest::qWaitFor(
        [&] { return program.state() == QProcess::NotRunning || (shown = test::visibleWindowOf(program.processId()).has_value()); },
        test::kHangMs);
    EXPECT_TRUE(settled && shown) << "no window";
    // Its first frames are drawn through the driver once the window is up.
    QTest::qWait(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::catchesSignal(program.processId(), SIGTERM); }, test::kHangMs));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::kHangMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(program.exitCode(), 0);
  }
}

// SIGTERM, SIGINT and SIGHUP end the program at any point of its start: at the alert that the
// working document cannot be created (a full cache disk), before that alert shows, and in the
// window. Each ends it through its event loops, not as a kill, with the start's exit code.
struct Ending {
  const char* name;
  int signal;
  int roomKb;
  bool atWindow;  // sent once a window or alert shows, else as soon as the signal is caught
  int exitCode;
};

void PrintTo(const Ending& row, std::ostream* os) { *os << row.name; }

// Starts the program on a cache disk with that much room, the hangup's disposition as given (a
// user's session leaves it default, nohup ignores it), and waits until the program itself (not
// the shell that mounts the disk) catches the signal, once a window or alert shows if asked.
bool startAndSettle(QProcess& program, const test::TempDir& mountPoint, int roomKb, bool hangupIgnored, int signal,
                    bool atWindow) {
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.setChildProcessModifier([hangupIgnored] { ::signal(SIGHUP, hangupIgnored ? SIG_IGN : SIG_DFL); });
  program.start("unshare", {"-rm", "sh", "-c", kOnNearlyFullCache, "sh",
                            QString::fromStdString(mountPoint.path().string()), QString::number(roomKb * 1024),
                            "XDG_CACHE_HOME", test::tamlivoExecutable()});
  if (!program.waitForStarted()) return false;
  const qint64 pid = program.processId();
  return QTest::qWaitFor(
             [&] {
               return program.state() == QProcess::NotRunning ||
                      ((!atWindow || test::visibleWindowOf(pid)) && runsTamlivo(pid) && test::catchesSignal(pid, signal));
             },
             test::kHangMs) &&
         program.state() == QProcess::Running;
}

class EndedBySignal : public ::testing::TestWithParam<Ending> {};

TEST_P(EndedBySignal, TheProgramEndsThroughItsEventLoops) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no user and mount namespace to mount a tmpfs in";
  const Ending& row = GetParam();
  test::TempDir mountPoint;
  QProcess program;
  ASSERT_TRUE(startAndSettle(program, mountPoint, row.roomKb, false, row.signal, row.atWindow));
  ::kill(pid_t(program.processId()), row.signal);
  ASSERT_TRUE(program.waitForFinished(test::kHangMs)) << "still running long after the signal";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed by the signal";
  EXPECT_EQ(program.exitCode(), row.exitCode);
}

// Started by nohup, the program outlives the terminal's hangup, as it always did.
TEST(EndedBySignalUnlessIgnored, AHangupIgnoredWhenTheProgramStartedStaysIgnored) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no user and mount namespace to mount a tmpfs in";
  test::TempDir mountPoint;
  QProcess program;
  ASSERT_TRUE(startAndSettle(program, mountPoint, 150, true, SIGTERM, true));
  EXPECT_FALSE(test::catchesSignal(program.processId(), SIGHUP));
  ::kill(pid_t(program.processId()), SIGHUP);
  // A hangup it took would end it well within this.
  EXPECT_FALSE(program.waitForFinished(3000)) << "ended by the hangup";
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(test::kHangMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

INSTANTIATE_TEST_SUITE_P(
    AtEachPoint, EndedBySignal,
    ::testing::Values(Ending{"SigtermAtTheAlert", SIGTERM, 0, true, 1}, Ending{"SigintAtTheAlert", SIGINT, 0, true, 1},
                      Ending{"SighupAtTheAlert", SIGHUP, 0, true, 1},
                      Ending{"SigtermBeforeTheAlert", SIGTERM, 0, false, 1},
                      Ending{"SighupInTheWindow", SIGHUP, 150, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A file size limit (ulimit -f 4: 4 KiB) at a first start, with a cache of its own: the shader
// cache's index and the working document cannot be written past it. The start says so (the cache
// off with a line on stderr, an alert that the working document cannot be made) and ends with 1
// when asked; no write ends it by SIGXFSZ.
TEST(FileSizeLimitStart, TheFirstStartSaysWhyRatherThanDieBySignal) {
  test::TempDir cache;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache.path().string()));
  for (const char* variable : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                               "MESA_GLSL_CACHE_DISABLE", "MESA_DISK_CACHE_SINGLE_FILE"})
    environment.remove(variable);
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start("sh", {"-c", "ulimit -f 4 && exec \"$0\"", test::tamlivoExecutable()});
  ASSERT_TRUE(program.waitForStarted());
  const qint64 pid = program.processId();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return program.state() == QProcess::NotRunning ||
               (runsTamlivo(pid) && test::visibleWindowOf(pid) && test::catchesSignal(pid, SIGTERM));
      },
      test::kHangMs));
  ASSERT_EQ(program.state(), QProcess::Running)
      << (program.exitStatus() == QProcess::CrashExit ? "ended by a signal" : "ended by itself");
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(test::kHangMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_TRUE(program.readAllStandardError().contains("the cache is off for this run"));
}

}  // namespace
