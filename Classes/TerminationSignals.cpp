#include "TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_inMainLoop = false;

void forwardSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // Non-blocking: a full pipe already holds a byte to read.
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[0], &byte, 1);
  errno = saved;
}

void endProgram() {
  // Every byte read: one left unread would wake the loop again at once, for ever.
  char bytes[64];
  while (::read(g_signalPipe[1], bytes, sizeof bytes) > 0) {
  }
  if (g_inMainLoop) {
    QCoreApplication::quit();
    return;
  }
  // quit() does nothing before the main loop runs: the start's alert ends as if dismissed.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !widget->isModal()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
      dialog->reject();
    } else {
      widget->close();
    }
  }
}

}  // namespace

namespace TerminationSignals {

void install(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, endProgram);
  struct sigaction action = {};
  action.sa_handler = forwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before = {};
    if (signal == SIGHUP && sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int runMainLoop(QApplication& app) {
  g_inMainLoop = true;
  return app.exec();
}

}  // namespace TerminationSignals
