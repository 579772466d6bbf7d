// The built program started with the GL driver's shader cache on a disk with little room left: a
// small tmpfs in a mount namespace of the program's own, filled before the start, and found where
// the driver looks: XDG_CACHE_HOME, which holds the working document too, or MESA_SHADER_CACHE_DIR,
// the driver's alone (no byte left). The window shows and the program ends normally when asked:
// the driver's mapped cache index must not kill it with SIGBUS.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <optional>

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

// Whether the process catches SIGTERM (its handler is in place, so asking it to end is not a kill).
bool catchesTermination(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
  }
  return false;
}

std::optional<QString> visibleWindowOf(qint64 pid) {
  QProcess search;
  search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "^Tamlivo$"});
  if (!search.waitForFinished(test::kHangMs) || search.exitCode() != 0) return std::nullopt;
  const QString found = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
  if (found.isEmpty()) return std::nullopt;
  return found;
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
        [&] { return program.state() == QProcess::NotRunning || (shown = visibleWindowOf(program.processId()).has_value()); },
        test::kHangMs);
    EXPECT_TRUE(settled && shown) << "no window";
    // Its first frames are drawn through the driver once the window is up.
    QTest::qWait(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return catchesTermination(program.processId()); }, test::kHangMs));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::kHangMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(program.exitCode(), 0);
  }
}

}  // namespace
