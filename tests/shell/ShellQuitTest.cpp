// Quitting the built program from the keyboard, as a user does: Ctrl+Q ends it cleanly.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <optional>

#include "LaunchedShell.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace fs = std::filesystem;

namespace {

// xdotool's output, or none when it fails.
std::optional<QString> xdotool(const QStringList& arguments) {
  QProcess process;
  process.start("xdotool", arguments);
  if (!process.waitForFinished(test::kHangMs) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(ShellQuit, CtrlQEndsTheProgramCleanly) {
  test::TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
  auto program = test::startTamlivoProcess({}, env);

  // This program's window only: other tests' windows share the display.
  const std::optional<QString> found = xdotool(
      {"search", "--sync", "--onlyvisible", "--pid", QString::number(program->processId()), "--name", "^Tamlivo$"});
  ASSERT_TRUE(found.has_value());
  const QString window = found->section('\n', 0, 0);
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::is_empty(runtime.path()); }, test::kHangMs));
  const fs::path temporary = fs::directory_iterator(runtime.path())->path();

  // Synthetic events (key --window) are ignored by Qt: focus the window and type through XTEST.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window, "key", "ctrl+q"}).has_value());
  ASSERT_TRUE(program->waitForFinished(test::kHangMs));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  const QString errors = QString::fromUtf8(program->readAllStandardError());
  EXPECT_FALSE(errors.contains(QRegularExpression("scene:|GL|error", QRegularExpression::CaseInsensitiveOption)))
      << errors.toStdString();
  EXPECT_FALSE(fs::exists(temporary));
}

}  // namespace
