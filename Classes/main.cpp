#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "GlShaderCacheIndex.h"
#include "ImageMattingModule.h"
#include "StartTamlivo.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void forwardSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT end the program through the event loop, so windows and GL objects go in order.
void quitOnTerminationSignals(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  struct sigaction action = {};
  action.sa_handler = forwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // A later start is done here: its files go to the running Tamlivo before any window system.
  std::unique_ptr<InstanceLock> lock;
  if (handOverFiles(argc, argv, &lock)) return 0;
  // Before QApplication, which loads GL; a later start that handed over never gets there.
  GlShaderCacheIndex::reserveOrTurnOff();
  // The tutorial's web view shares GL resources with the painting view's context.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The web view's sandbox refuses to start as root.
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  // File formats and SQL never see a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  quitOnTerminationSignals(app);

  int exitCode = 0;
  // From argv, not app.arguments(): Qt decodes names lossily, and one that is not UTF-8 would
  // name no file. QApplication has taken its own options out of both.
  const std::unique_ptr<AppController> controller =
      startTamlivo(app, commandLineFiles(argc, argv), ImageMatting_GetModule, &exitCode, std::move(lock));
  if (!controller) return exitCode;
  return app.exec();
}
