#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "GlShaderCacheIndex.h"
#include "ImageMattingModule.h"
#include "StartTamlivo.h"
#include "TerminationSignals.h"

int main(int argc, char** argv) {
  // Before the first write (the lock file, the shader cache's index): past a file size limit
  // (ulimit -f) the signal would end the program without a word; ignored, the write fails with
  // EFBIG, which each writer reports.
  std::signal(SIGXFSZ, SIG_IGN);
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
  TerminationSignals::install(app);

  int exitCode = 0;
  // From argv, not app.arguments(): Qt decodes names lossily, and one that is not UTF-8 would
  // name no file. QApplication has taken its own options out of both.
  const std::unique_ptr<AppController> controller =
      startTamlivo(app, commandLineFiles(argc, argv), ImageMatting_GetModule, &exitCode, std::move(lock));
  if (!controller) return exitCode;
  return TerminationSignals::runMainLoop(app);
}
