#include "StartTamlivo.h"

#include <algorithm>
#include <csignal>
#include <QFile>
#include <QMessageBox>

#include "DrawView.h"
#include "FileNames.h"
#include "PathHelpers.h"
#include "docapi.h"

namespace {

QByteArrayList absolutePaths(const QByteArrayList& files) {
  QByteArrayList paths;
  for (const QByteArray& file : files) paths += FileNames::absolute(file);
  return paths;
}

std::unique_ptr<InstanceLock> takeInstanceLock() {
  return std::make_unique<InstanceLock>(QString::fromStdString(getCachesDirectory()), DrawView::workingDocumentPath());
}

}  // namespace

void setTamlivoIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("Tamlivo"));
  QCoreApplication::setOrganizationName(QStringLiteral("Tamlivo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TAMLIVO_VERSION));
}

// Judged before any GL context: the GL driver maps its shader cache on the same disk and dies
// there when the disk is full, and a window without a document has nothing to offer.
bool workingDocumentCanBeCreated() {
  const std::string working = DrawView::workingDocumentPath();
  // The view starts from a new file too; a stale one only takes room.
  RemoveFile(working.c_str());
  char why[DOC_STRING_MAX] = "";
  if (Doc_CreateFile(working.c_str(), why) == 0) return true;
  QMessageBox alert(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QStringLiteral("The working document could not be created."), QMessageBox::Ok);
  alert.setInformativeText(QStringLiteral("%1\n%2").arg(QFile::decodeName(working.c_str()), QString::fromUtf8(why)));
  alert.exec();
  return false;
}

QByteArrayList commandLineFiles(int argc, char** argv) {
  QByteArrayList files;
  for (int i = 1; i < argc; ++i) files += QByteArray(argv[i]);
  return files;
}

bool handOverFiles(int argc, char** argv, std::unique_ptr<InstanceLock>* lock) {
  const QByteArrayList files = commandLineFiles(argc, argv);
  if (std::any_of(files.begin(), files.end(), [](const QByteArray& file) { return file.startsWith('-'); }))
    return false;
  setTamlivoIdentity();
  *lock = takeInstanceLock();
  if ((*lock)->state() != InstanceLock::State::HeldElsewhere) return false;
  return (*lock)->forward({InstanceLock::startTime(), absolutePaths(files)});
}

std::unique_ptr<AppController> startTamlivo(QApplication& app, const QByteArrayList& files, ModuleProvider provider,
                                            int* exitCode, std::unique_ptr<InstanceLock> lock) {
  setTamlivoIdentity();
  // A file size limit (ulimit -f) would end the program at the first write past it, with the
  // work; ignored, the write fails with EFBIG and is refused and kept like a full disk's.
  std::signal(SIGXFSZ, SIG_IGN);
  const InstanceLock::Request request{InstanceLock::startTime(), absolutePaths(files)};

  // One handOverFiles made has had its forward already.
  const bool forwardTried = lock != nullptr;
  if (!lock) lock = takeInstanceLock();
  if (lock->state() == InstanceLock::State::HeldElsewhere) {
    const bool forwarded = !forwardTried && lock->forward(request);
    if (!forwarded)
      QMessageBox::critical(nullptr, QStringLiteral("Tamlivo"), QStringLiteral("Tamlivo is already running."));
    if (exitCode) *exitCode = forwarded ? 0 : 1;
    return nullptr;
  }
  lock->listen();
  // Holding the lock, no other instance can be using them.
  if (lock->state() == InstanceLock::State::Owner) removeLeftoverTemporaryDirectories();

  if (!workingDocumentCanBeCreated()) {
    if (exitCode) *exitCode = 1;
    return nullptr;
  }

  auto controller = std::make_unique<AppController>(std::move(provider), std::move(lock));
  QObject::connect(&app, &QCoreApplication::aboutToQuit, controller.get(), &AppController::shutdown);
  controller->launch();
  controller->openFiles(request.paths, request.askedAt);
  if (exitCode) *exitCode = 0;
  return controller;
}
