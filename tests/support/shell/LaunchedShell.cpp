#include "LaunchedShell.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "AppDelegate.h"
#include "StartTamlivo.h"
#include "TimeLimits.h"

namespace test {

LaunchedShell::LaunchedShell(const QStringList& files, ModuleProvider provider) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  m_controller = startTamlivo(*app, files, std::move(provider));
  if (!m_controller) return;
  m_launched = QTest::qWaitFor([this] { return m_controller->isLaunched(); }, kHangMs) &&
               QTest::qWaitForWindowExposed(m_controller->window(), kHangMs);
}

LaunchedShell::~LaunchedShell() {
  if (m_controller) m_controller->shutdown();
}

MainView* LaunchedShell::mainView() const {
  AppDelegate* delegate = m_controller->appDelegate();
  return delegate ? delegate->mainView() : nullptr;
}

namespace {

void collect(const QList<QAction*>& actions, QList<QAction*>* out) {
  for (QAction* action : actions) {
    out->append(action);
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
    if (action->text() == text) return action;
  }
  return nullptr;
}

QStringList menuTitles(const QMainWindow* window) {
  QStringList titles;
  for (const QAction* action : window->menuBar()->actions()) titles += action->text();
  return titles;
}

std::unique_ptr<QProcess> startTamlivoProcess(const QStringList& arguments, const QProcessEnvironment& environment,
                                              const QString& workingFolder) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(QStringLiteral(TAMLIVO_EXECUTABLE));
  process->setArguments(arguments);
  process->setProcessEnvironment(environment);
  if (!workingFolder.isEmpty()) process->setWorkingDirectory(workingFolder);
  process->start();
  process->waitForStarted();
  return process;
}

}  // namespace test
