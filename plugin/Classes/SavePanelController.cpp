/*
 * Drives Save and Copy. Both check, through the result view's scribble link, that a photo is
 * loaded and the worker is idle, and show an alert when the worker is busy. Save opens one
 * window-modal dialog at a time and keeps the chosen type and the typed name's extension in step.
 * On acceptance it remembers the name and folder, then writes the composite after a short delay. A
 * successful write schedules the rate prompt, and a failure with a reason shows an alert. Copy
 * goes straight to the result view.
 */
#include "SavePanelController.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "PathHelpers.h"
#include "RateAppPrompt.h"
#include "ResultScribbleLink.h"
#include "SaveTargetDialog.h"
#include "ShowImageView.h"

namespace {

// The write starts this long after the accepted dialog, so the dialog has closed first.
constexpr int kSaveAfterCloseMs = 50;
// The prompt comes 0.1 s after the dialog closed: 0.05 s after the write.
constexpr int kRateAfterSaveMs = 50;

// The name without its last extension ("a.b.png" gives "a.b"); a leading dot is no extension.
QString withoutExtension(const QString& name) {
  // For example, in "dir.v2/file" the dot comes before the slash, so nothing is cut, and ".png" is
  // kept whole because its dot leads the name.
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > slash + 1 ? name.left(dot) : name;
}

}  // namespace

QStringList SavePanelController::fileTypes() {
  return {QStringLiteral("PNG (*.png)"), QStringLiteral("JPEG (*.jpg)"), QStringLiteral("BMP (*.bmp)"),
          QStringLiteral("TIFF (*.tiff)"), QStringLiteral("GIF (*.gif)")};
}

QString SavePanelController::extensionOfType(int index) {
  static const char* const kExtensions[] = {"png", "jpg", "bmp", "tiff", "gif"};
  // Same order as fileTypes(); an index outside 0 to 4, such as the -1 that indexOf gives for an
  // unknown filter, gives an empty string.
  return index >= 0 && index < 5 ? QString::fromLatin1(kExtensions[index]) : QString();
}

SavePanelController::SavePanelController(QWidget* window, ShowImageView* resultView, QObject* parent)
    : QObject(parent), m_window(window), m_resultView(resultView), m_rate(new RateAppPrompt(window, this)) {}

SavePanelController::~SavePanelController() {
  // The dialog deletes itself when closed; one still open is scheduled for deletion.
  if (m_dialog) m_dialog->deleteLater();
}

bool SavePanelController::photoLoaded() const {
  const ResultScribbleLink* link = m_resultView ? m_resultView->scribbleLink() : nullptr;
  // A missing view or link counts as no photo, so both commands do nothing.
  return link && link->getCanvasScale() > 0;
}

bool SavePanelController::workerIdle() const {
  const ResultScribbleLink* link = m_resultView ? m_resultView->scribbleLink() : nullptr;
  return link && link->isEndThreadStatus();
}

void SavePanelController::showAlert(const QString& text, const QString& informative, const QString& details) {
  // Only one alert shows at a time; the old one deletes itself on close because of
  // WA_DeleteOnClose.
  if (m_alert) m_alert->close();
  auto* box = new QMessageBox(m_window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setText(text);
  // Details, when given, go on their own line under the informative text.
  box->setInformativeText(details.isEmpty() ? informative : informative + QLatin1Char('\n') + details);
  box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  m_alert = box;
  box->open();
}

// ---- Save ---------------------------------------------------------------------------------------

void SavePanelController::onSave() {
  if (!photoLoaded()) return;
  if (!workerIdle()) {
    showAlert(QString(), QStringLiteral("Processing, please wait..."));
    return;
  }
  // A second Save while the dialog shows brings that dialog forward instead of opening another.
  if (m_dialog) {
    m_dialog->raise();
    return;
  }
  // The chosen type decides the extension written, whatever the name typed says: the replace
  // question is asked for that file.
  auto* dialog = new SaveTargetDialog(m_window, [this](const QString& chosen) {
    const QString extension = getFileFormat();
    // For example, the JPEG type with "photo.png" typed gives "photo.jpg"; an empty extension
    // leaves the name as chosen.
    return extension.isEmpty() ? chosen : withoutExtension(chosen) + QLatin1Char('.') + extension;
  });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setNameFilters(fileTypes());
  dialog->selectNameFilter(fileTypes().first());
  dialog->setDefaultSuffix(extensionOfType(0));
  dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Format:"));
  // Documents is proposed only until a save has been confirmed.
  const QString folder = m_lastFolder.isEmpty() ? QString::fromStdString(getDocumentsDirectory()) : m_lastFolder;
  if (!folder.isEmpty()) dialog->setDirectory(folder);
  dialog->selectFile(m_sLastSaveName);
  connect(dialog, &QFileDialog::filterSelected, this,
          [this](const QString& type) { changeFileFormat(int(fileTypes().indexOf(type))); });
  connect(dialog, &QFileDialog::accepted, this, &SavePanelController::saveDialogAccepted);
  m_dialog = dialog;
  dialog->open();
}

QString SavePanelController::getFileFormat() const {
  if (!m_dialog) return {};
  return extensionOfType(int(fileTypes().indexOf(m_dialog->selectedNameFilter())));
}

void SavePanelController::changeFileFormat(int index) {
  const QString extension = extensionOfType(index);
  if (!m_dialog || extension.isEmpty()) return;
  m_dialog->setDefaultSuffix(extension);
  // For example, "Untitled.png" with index 1 becomes "Untitled.jpg".
  setNameFieldText(withoutExtension(nameFieldText()) + QLatin1Char('.') + extension);
}

QString SavePanelController::nameFieldText() const {
  if (!m_dialog) return {};
  // The name field is looked up by its object name; without it, the name of the first selected
  // file stands in.
  if (const auto* field = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) return field->text();
  return QFileInfo(m_dialog->selectedFiles().value(0)).fileName();
}

void SavePanelController::setNameFieldText(const QString& name) {
  if (!m_dialog) return;
  if (auto* field = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    field->setText(name);
  else
    m_dialog->selectFile(name);
}

void SavePanelController::saveDialogAccepted() {
  if (!m_dialog) return;
  const QString path = m_dialog->targetPath();
  // Nothing is saved or remembered without both a path and a known type.
  if (path.isEmpty() || getFileFormat().isEmpty()) return;
  const QFileInfo info(path);
  m_sLastSaveName = info.fileName();
  m_lastFolder = info.absolutePath();
  // The path is captured by value, so the write does not depend on the dialog, which may be gone
  // when the timer fires.
  QTimer::singleShot(kSaveAfterCloseMs, this, [this, path] { dealSaveImage(path); });
}

void SavePanelController::dealSaveImage(const QString& path) {
  if (!m_resultView) return;
  QString failure;
  const bool written = m_resultView->saveImage(path, &failure);
  if (written)
    QTimer::singleShot(kRateAfterSaveMs, m_rate, &RateAppPrompt::rateApp);
  else if (!failure.isEmpty())
    showAlert(QStringLiteral("Attention"), QStringLiteral("The image could not be saved."), failure);
  emit saveFinished(path, written);
}

// ---- Copy ---------------------------------------------------------------------------------------

void SavePanelController::onCopyToClipboard() {
  if (!photoLoaded()) return;
  if (!workerIdle()) {
    showAlert(QString(), QStringLiteral("Being matting, please wait..."));
    return;
  }
  if (m_resultView) m_resultView->copyToClipboard();
}
