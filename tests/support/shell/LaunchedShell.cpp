/*
 * Starts the program inside the test process, or as a child, and looks into it. LaunchedShell
 * takes the running QApplication, hands the files as bytes to startTamlivo and waits, each within
 * a hang's limit, until the controller reports launched and the main window is exposed. The
 * destructor shuts the controller down. The free functions walk the menu bar, start the built
 * executable through QProcess, find a process's visible window with xdotool and read a process's
 * caught-signal mask from /proc.
 */
#include "LaunchedShell.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "AppDelegate.h"
#include "StartTamlivo.h"
#include "TimeLimits.h"

namespace test {

namespace {

QByteArrayList encoded(const QStringList& names) {
  QByteArrayList bytes;
  // QFile::encodeName gives the bytes the file system uses, so both constructors pass on the same
  // byte list.
  for (const QString& name : names) bytes += QFile::encodeName(name);
  return bytes;
}

std::unique_ptr<QProcess> startProcess(const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& environment, const QString& workingFolder) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessEnvironment(environment);
  if (!workingFolder.isEmpty()) process->setWorkingDirectory(workingFolder);
  process->start();
  // The process is returned whether or not it started; the caller reads that from its state.
  process->waitForStarted();
  return process;
}

}  // namespace

LaunchedShell::LaunchedShell(const QStringList& files, ModuleProvider provider)
    : LaunchedShell(FileBytes{encoded(files)}, std::move(provider)) {}

LaunchedShell::LaunchedShell(const FileBytes& files, ModuleProvider provider) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Without a QApplication, m_controller stays null and launched() stays false.
  if (!app) return;
  m_controller = startTamlivo(*app, files.files, std::move(provider));
  if (!m_controller) return;
  // The window wait runs only once the launch has been seen, and each wait may last a hang's
  // limit.
  m_launched = QTest::qWaitFor([this] { return m_controller->isLaunched(); }, kHangMs) &&
               QTest::qWaitForWindowExposed(m_controller->window(), kHangMs);
}

LaunchedShell::~LaunchedShell() {
  // Only a controller that started is shut down; the unique_ptr then destroys it.
  if (m_controller) m_controller->shutdown();
}

MainView* LaunchedShell::mainView() const {
  AppDelegate* delegate = m_controller->appDelegate();
  // Null while the controller has no delegate.
  return delegate ? delegate->mainView() : nullptr;
}

namespace {

void collect(const QList<QAction*>& actions, QList<QAction*>* out) {
  for (QAction* action : actions) {
    out->append(action);
    // A submenu's own action goes in before its items, so menus keep their place in the
    // depth-first list.
    if (QMenu* menu = action->menu()) collect(menu->actions(), out);
  }
}

}  // namespace

QList<QAction*> menuBarActions(const QMainWindow* window) {
  QList<QAction*> actions;
  collect(window->menuBar()->actions(), &actions);
  return actions;
}

QAction* findAction(const QMainWindow* window, const QString& text) {
  for (QAction* action : menuBarActions(window)) {
    // Exact text, mnemonic ampersands included; the first match in depth-first order wins.
    if (action->text() == text) return action;
  }
  return nullptr;
}

QStringList menuTitles(const QMainWindow* window) {
  QStringList titles;
  // Only the top level: submenus are not walked.
  for (const QAction* action : window->menuBar()->actions()) titles += action->text();
  return titles;
}

QString tamlivoExecutable() { return QStringLiteral(TAMLIVO_EXECUTABLE); }

std::unique_ptr<QProcess> startTamlivoProcess(const QStringList& arguments, const QProcessEnvironment& environment,
                                              const QString& workingFolder) {
  return startProcess(tamlivoExecutable(), arguments, environment, workingFolder);
}

std::unique_ptr<QProcess> startTamlivoProcessWithBytes(const QByteArrayList& arguments,
                                                       const QProcessEnvironment& environment,
                                                       const QString& workingFolder) {
  // The shell turns each argument, written as octal escapes of its bytes, back into those bytes
  // and replaces itself with the program, which keeps the process QProcess watches.
  const QString script = QStringLiteral(
      "program=$1; shift; count=$#\n"
      "for a do decoded=$(printf '%b.' \"$a\"); set -- \"$@\" \"${decoded%.}\"; done\n"
      "shift \"$count\"; exec \"$program\" \"$@\"");
  // With -c, "sh" becomes $0, the program $1 and the escaped arguments $2 onward; the '.' the
  // script appends keeps $() from dropping an argument's trailing newlines.
  QStringList shellArguments{QStringLiteral("-c"), script, QStringLiteral("sh"), tamlivoExecutable()};
  for (const QByteArray& argument : arguments) {
    QString escaped;
    // Each byte becomes \0 and three octal digits for printf %b: byte 0xE9 gives \0351, a space
    // gives \0040.
    for (const char byte : argument) escaped += QStringLiteral("\\0%1").arg(unsigned(std::uint8_t(byte)), 3, 8, QChar('0'));
    shellArguments += escaped;
  }
  return startProcess(QStringLiteral("/bin/sh"), shellArguments, environment, workingFolder);
}

std::optional<QString> visibleWindowOf(qint64 pid) {
  QProcess search;
  search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "^Tamlivo$"});
  // A timeout or a failed search gives none.
  if (!search.waitForFinished(kHangMs) || search.exitCode() != 0) return std::nullopt;
  const QString found = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
  if (found.isEmpty()) return std::nullopt;
  // Several matching windows come back together, one per line.
  return found;
}

bool catchesSignal(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // SigCgt is a hex mask with bit n-1 for signal n: SIGTERM (15) is bit 14, so a mask of 4000
    // means it is caught.
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  }
  // A process that is gone, or a status without the line, counts as not catching.
  return false;
}

}  // namespace test
