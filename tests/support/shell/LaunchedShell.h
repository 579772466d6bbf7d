#pragma once
// For widget tests of the real program: starts Tamlivo in the test's own process, as main does
// (startTamlivo with the test's files and module), waits until the scene runs, and shuts it down
// in order when the object goes. Needs the redirected test folders of testsupport_qt_main.

#include <QAction>
#include <QByteArrayList>
#include <QMainWindow>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "AppController.h"

class CIEAGLView;
class MainView;

namespace test {

class LaunchedShell {
 public:
  // Files given as the system's bytes, as main takes them from argv (names Qt cannot hold).
  struct FileBytes {
    QByteArrayList files;
  };

  explicit LaunchedShell(const QStringList& files = {}, ModuleProvider provider = {});
  explicit LaunchedShell(const FileBytes& files, ModuleProvider provider = {});
  ~LaunchedShell();
  LaunchedShell(const LaunchedShell&) = delete;
  LaunchedShell& operator=(const LaunchedShell&) = delete;

  // False when the program did not start or its scene did not run within a hang's limit.
  bool launched() const { return m_launched; }
  AppController& controller() const { return *m_controller; }
  QMainWindow* window() const { return m_controller->window(); }
  CIEAGLView* view() const { return m_controller->glView(); }
  MainView* mainView() const;

 private:
  std::unique_ptr<AppController> m_controller;
  bool m_launched = false;
};

// Every action of the window's menu bar, depth first; menus count as their menu action.
QList<QAction*> menuBarActions(const QMainWindow* window);
// The first action of the menu bar, at any depth, with this text; null when none has it.
QAction* findAction(const QMainWindow* window, const QString& text);
// The titles of the menu bar's menus, in order.
QStringList menuTitles(const QMainWindow* window);

// The path of the built tamlivo program.
QString tamlivoExecutable();
// The built tamlivo program, started with the arguments in a folder and an environment.
std::unique_ptr<QProcess> startTamlivoProcess(
    const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const QString& workingFolder = QString());
// The same with arguments as bytes, which need not be UTF-8 (QProcess passes text only).
std::unique_ptr<QProcess> startTamlivoProcessWithBytes(
    const QByteArrayList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const QString& workingFolder = QString());

// The X window of a process that shows, titled "Tamlivo" (its main window or an alert); none
// while it has none.
std::optional<QString> visibleWindowOf(qint64 pid);
// Whether the process catches the signal: its handler is in place, so the signal is no kill.
bool catchesSignal(qint64 pid, int signal);

}  // namespace test
