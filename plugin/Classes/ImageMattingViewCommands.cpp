// ImageMattingView: the commands, the imports and the status line.

#include <sys/stat.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSaveFile>
#include <QSlider>
#include <QTimer>
#include <cerrno>
#include <string>
#include <utility>

#include "DocumentGlScope.h"
#include "FileNames.h"
#include "ImageMattingView.h"
#include "ImportRefusal.h"
#include "LoadBundleImage.h"
#include "PhotoResizeFolder.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "StatusSpinner.h"
#include "WindowNotificationCenter.h"

namespace {

int milliseconds(double seconds) { return static_cast<int>(seconds * 1000 + 0.5); }

constexpr std::uint32_t kForegroundColour = 0x0000FF;
constexpr std::uint32_t kBackgroundColour = 0x6F3500;

// Paint colour of a level button's tag. Tag 301 has the same value as kForegroundColour, and the
// default, which 306, 307 and any other tag take, has the same value as kBackgroundColour.
std::uint32_t blurLevelColour(int tag) {
  switch (tag) {
    case 301: return 0x0000FF;
    case 302: return 0xFFF6CC;
    case 303: return 0xFFCC99;
    case 304: return 0xFFA066;
    case 305: return 0xB36333;
    default: return 0x6F3500;
  }
}

// Stays in the status line for the whole import, because refreshInfoStatus drops other texts while
// m_importing holds.
const QString kImporting = QStringLiteral("Importing the image...");

// The paths of "openImage": posters with names Qt can hold may send them as text.
QByteArrayList pathsOf(const QVariant& object) {
  // A QStringList is turned into the system's file-name bytes, so both forms reach
  // hasOpenImageType and stat as bytes. Any other variant is read as a QByteArrayList, which may
  // come back empty.
  if (object.userType() != QMetaType::QStringList) return object.value<QByteArrayList>();
  QByteArrayList paths;
  for (const QString& path : object.toStringList()) paths += QFile::encodeName(path);
  return paths;
}

}  // namespace

// Subtracts the group's base tag to get the array slot, e.g. 305 gives m_levelBtns[4]. The slots
// are null until the tool column is built.
QAbstractButton* ImageMattingView::button(int tag) const {
  if (tag == 101 || tag == 102) return m_blurModeBtns[tag - 101];
  if (tag >= 201 && tag <= 203) return m_brushBtns[tag - 201];
  if (tag >= 301 && tag <= 307) return m_levelBtns[tag - 301];
  return nullptr;
}

// ---- open, paste, import ---------------------------------------------------------------------------

void ImageMattingView::onOpen() {
  QStringList patterns;
  // Each lower-case type becomes a pattern such as "*.jpg", and the patterns are joined by spaces
  // into the filter.
  for (const QString& type : openImageTypes()) patterns += QStringLiteral("*.") + type;
  auto* panel = new QFileDialog(this->window(), QStringLiteral("Open"));
  // The dialog deletes itself when closed, and open() returns at once, so the choice arrives only
  // through fileSelected.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowModality(Qt::WindowModal);
  // Not ExistingFile: the dialog would test the name it shows, and a name that is not UTF-8 shows
  // as one that names no file. The chosen name is mapped back to its entry and tested here.
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(' ')));
  connect(panel, &QFileDialog::fileSelected, this, [this](const QString& chosen) {
    // The shown name is mapped back to its entry's bytes before the check. With sayMissing true,
    // even a missing file gets the alert.
    const QByteArray path = FileNames::absolute(FileNames::ofShownName(chosen));
    if (isImportableFile(path, true)) scheduleImport(path);
  });
  panel->open();
}

void ImageMattingView::openImage(const QVariant& object) {
  const QByteArrayList paths = pathsOf(object);
  // Only the first path counts. A name of an unaccepted type is dropped with no alert.
  if (paths.isEmpty() || !hasOpenImageType(paths.first())) return;
  const QByteArray path = FileNames::absolute(paths.first());
  if (isImportableFile(path, false)) scheduleImport(path);
}

bool ImageMattingView::isImportableFile(const QByteArray& path, bool sayMissing) {
  // stat follows symbolic links, so a link to a regular file passes and a link to a directory is
  // refused as a directory.
  struct stat st {};
  std::string refusal;
  if (::stat(path.constData(), &st) != 0) {
    const int error = errno;
    // With sayMissing false, a missing file or a path through a non-directory returns quietly. Any
    // other stat error, such as EACCES, still gets the alert.
    if (!sayMissing && (error == ENOENT || error == ENOTDIR)) return false;
    refusal = ImportRefusal::systemError(path.toStdString(), error);
  } else if (S_ISDIR(st.st_mode)) {
    refusal = ImportRefusal::systemError(path.toStdString(), EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    // A FIFO or a device: nothing to read a picture from.
    refusal = ImportRefusal::text({.reason = imageio::Refusal::Reason::NotAFile}, path.toStdString());
  } else {
    // Only a regular file returns true; whether it can be read is left to the import.
    return true;
  }
  showImportAlert(QString::fromStdString(refusal));
  return false;
}

void ImageMattingView::scheduleImport(const QByteArray& path) {
  // Only the newest waiting request survives: of three opens during one import, the third
  // overwrites the first two. The stored lambda calls scheduleImport again, so it passes this
  // check anew when importEnded runs it.
  if (m_importing) {
    m_waitingRequest = [this, path] { scheduleImport(path); };
    return;
  }
  // The controls are disabled before the 0.1 s delay, so nothing can change the document between
  // the request and the import's start.
  setImporting(true);
  showEmptyState(false);
  dealRefreshInfoStatus(kImporting);
  QTimer::singleShot(milliseconds(kOpenImageDelay), this, [this, path] { dealOpenImage(path); });
}

void ImageMattingView::setImporting(bool importing) {
  m_importing = importing;
  // These loops use every slot of the three arrays, so this needs buildInterface to have filled
  // all twelve buttons.
  for (QAbstractButton* b : m_blurModeBtns) b->setEnabled(!importing);
  for (QAbstractButton* b : m_brushBtns) b->setEnabled(!importing);
  for (QAbstractButton* b : m_levelBtns) b->setEnabled(!importing);
  m_clearBtn->setEnabled(!importing);
  // The result view's blur-type control is disabled only when those controls exist.
  if (m_showImageView && m_showImageView->controls())
    m_showImageView->controls()->blurTypeView()->setEnabled(!importing);
  for (QAction* a : m_documentActions) a->setEnabled(!importing);
}

void ImageMattingView::showEmptyState(bool empty) {
  // true shows both help panels and hides the zoom label; false does the reverse.
  m_helpLeftView->setVisible(empty);
  m_helpRightView->setVisible(empty);
  m_zoomLabel->setVisible(!empty);
}

void ImageMattingView::onPaste() {
  // The paste's file may be the one being decoded: the clipboard is read once the import ended.
  if (m_importing) {
    // The lambda defers the whole paste, so the clipboard is read when importEnded runs it, not
    // now.
    m_waitingRequest = [this] { onPaste(); };
    return;
  }
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Only image data is taken; text or file URLs on the clipboard do nothing.
  if (!data || !data->hasImage()) return;
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return;

  const QString folder = QString::fromStdString(photoResizeFolder());
  if (folder.isEmpty()) return;
  const QString target = folder + QStringLiteral("/pasted.png");
  // An old paste that cannot go abandons this one.
  if (QFileInfo::exists(target) && !QFile::remove(target)) return;
  QSaveFile file(target);
  // QSaveFile writes to a temporary file and renames it on commit, so a failed encode leaves no
  // partial file under the target name.
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) return;
  scheduleImport(QFile::encodeName(target));
}

void ImageMattingView::dealOpenImage(const QByteArray& path) {
  // The scribble view is still busy with an earlier import, so this path waits like any request
  // made during an import and is scheduled again from importEnded.
  if (m_scribbleView && m_scribbleView->isImporting()) {
    m_waitingRequest = [this, path] { scheduleImport(path); };
    return;
  }
  setImporting(true);
  // started is false both without a scribble view and when startImport refuses. Either way the
  // path is treated as an import ending in -1, which restores the controls and shows the alert.
  const bool started = m_scribbleView && m_scribbleView->startImport(path, [this](int result) { importEnded(result); });
  if (!started) importEnded(-1);
}

void ImageMattingView::importEnded(int result) {
  setImporting(false);
  dealRefreshInfoStatus(QString());
  if (result == -1) {
    // Without a photo the window goes back to what it showed before the import began.
    if (!hasPhoto()) showEmptyState(true);
    // The scribble view's refusal text is used when present; an empty one falls back to the damage
    // message.
    const QString why = m_scribbleView ? m_scribbleView->importRefusal() : QString();
    showImportAlert(why.isEmpty()
                        ? QStringLiteral("The picture is likely to be damaged, please import the correct picture.")
                        : why);
  } else {
    // An earlier import that failed meanwhile may have brought the help panels back.
    showEmptyState(false);
    // Selects the default mode for the new photo. onBlurMode returns early when the scribble view
    // already reports mode 1.
    onBlurMode(101);
    WindowNotificationCenter::shared().post("changeTrimap");
  }
  // std::exchange empties m_waitingRequest before the request runs, so a request that the call
  // itself stores is kept for the next import's end.
  if (const auto waiting = std::exchange(m_waitingRequest, nullptr)) waiting();
}

// ---- modes and tools -----------------------------------------------------------------------------

void ImageMattingView::onBlurMode(int tag) {
  // Tag 101 is mode 1 and 102 is mode 2. Choosing the current mode, or any mode without a photo,
  // does nothing.
  if (!hasPhoto() || tag == m_scribbleView->getBlurMode() + 100) return;
  DocumentGlScope scope;
  m_scribbleView->setBlurMode(tag - 100);
  // Refused (the working document could not store it, and the user was told): the buttons stay
  // with the mode the layers show.
  if (m_scribbleView->getBlurMode() != tag - 100) return;
  // Only a mode the scribble view accepted reaches the buttons.
  changeBlurModeUI(tag);
}

void ImageMattingView::resumeBlurModeButtonImage() {
  // Resets both mode images and hides both level columns; changeBlurModeUI then selects one.
  for (int tag : {101, 102}) setButtonImage(button(tag), buttonImage(tag, false));
  m_defaultBlurLevelToolView->hide();
  m_highBlurLevelToolView->hide();
}

void ImageMattingView::changeBlurModeUI(int tag) {
  resumeBlurModeButtonImage();
  if (tag == 102) {
    setButtonImage(button(102), buttonImage(102, true));
    m_highBlurLevelToolView->show();
    setMarkerVisible(false);
    m_moveRectangleBtn->hide();
    hideResultBlurType(true);
    // The high mode always starts on level 306 (the strongest the scribble view keeps otherwise).
    const int level = m_scribbleView->getBlurLevel();
    // A stored level of 0 or below starts on 306; a kept level of 3 selects 303.
    onBlurLevelBtn(level > 0 ? level + 300 : 306);
  } else if (tag == 101) {
    setButtonImage(button(101), buttonImage(101, true));
    m_defaultBlurLevelToolView->show();
    setMarkerVisible(true);
    m_moveRectangleBtn->show();
    hideResultBlurType(false);
    const int status = m_scribbleView->getPaintStatus();
    // A status of 0 or below selects brush 201; a status of 2 selects 202.
    onDefaultModeBrush(status > 0 ? status + 200 : 201);
    m_scribbleView->setBlurType(m_scribbleView->getBlurType());
  }
}

void ImageMattingView::onDefaultModeBrush(int tag) {
  if (!hasPhoto() || tag == m_scribbleView->getPaintStatus() + 200) return;
  {
    DocumentGlScope scope;
    m_scribbleView->setPaintStatus(tag - 200);
    // 203 switches to the eraser and keeps the colour; 202 and 201 set their colour before loading
    // the pen.
    if (tag == 203) {
      m_scribbleView->changeBrush("eraser_1.bru");
    } else if (tag == 202) {
      m_scribbleView->changeColor(kBackgroundColour);
      m_scribbleView->changeBrush("pen_1.bru");
    } else if (tag == 201) {
      m_scribbleView->changeColor(kForegroundColour);
      m_scribbleView->changeBrush("pen_1.bru");
    }
  }
  changeBrushStatus(tag);
}

void ImageMattingView::changeBrushStatus(int tag) {
  // Resets all three images, then selects the tag's; a tag outside 201-203 leaves none selected.
  for (int t = 201; t <= 203; ++t) setButtonImage(button(t), buttonImage(t, false));
  if (tag >= 201 && tag <= 203) setButtonImage(button(tag), buttonImage(tag, true));
}

void ImageMattingView::onBlurLevelBtn(int tag) {
  if (!hasPhoto()) return;
  const int level = m_scribbleView->getBlurLevel();
  // Choosing the current level changes nothing, not even the button images.
  if (tag == level + 300) return;
  {
    DocumentGlScope scope;
    m_scribbleView->setPaintBlurLevel(tag - 300);
    m_scribbleView->changeColor(blurLevelColour(tag));
    // The pen is loaded only when coming from level 0 or 7. Between levels 1 and 6 the brush stays
    // and only the colour changes.
    if (level == 0 || level == 7) m_scribbleView->changeBrush("pen_1.bru");
    // For 307 the default colour is set first, then the eraser replaces the brush.
    if (tag == 307) m_scribbleView->changeBrush("eraser_1.bru");
  }
  changeBlurLevelUI(tag);
}

void ImageMattingView::changeBlurLevelUI(int tag) {
  for (int t = 301; t <= 307; ++t) setButtonImage(button(t), buttonImage(t, false));
  if (QAbstractButton* b = button(tag)) setButtonImage(b, buttonImage(tag, true));
}

void ImageMattingView::onRadius() {
  if (!m_scribbleView) return;
  DocumentGlScope scope;
  // The slider counts tenths: a value of 25 gives a radius of 2.5.
  m_scribbleView->changeBrushRadius(m_radiusSlider->value() / 10.0f);
}

void ImageMattingView::onClear() {
  if (!m_scribbleView) return;
  DocumentGlScope scope;
  m_scribbleView->clearScribble();
}

void ImageMattingView::onUndo() {
  if (!m_scribbleView) return;
  DocumentGlScope scope;
  m_scribbleView->undo();
}

void ImageMattingView::onRedo() {
  if (!m_scribbleView) return;
  DocumentGlScope scope;
  m_scribbleView->redo();
}

// ---- zoom ----------------------------------------------------------------------------------------

void ImageMattingView::zoomBy(double step) {
  if (!m_scribbleView || m_scribbleView->getImageFilePath().isEmpty()) return;
  // Steps add to the current scale. From 1.0, nine zoom-outs give about 0.1; the tenth would give
  // about 0, below kMinimumZoom, so it is skipped.
  const double scale = static_cast<double>(m_scribbleView->getCanvasScale()) + step;
  // Within rounding of zero the view rectangle would overflow.
  if (scale < kMinimumZoom) return;
  // Records the applied scale; lastZoomStep reads it.
  m_fScale = static_cast<float>(scale);
  DocumentGlScope scope;
  m_scribbleView->changeCanvasScale(m_fScale);
}

void ImageMattingView::onZoomOut() { zoomBy(-0.1); }
void ImageMattingView::onZoomIn() { zoomBy(0.1); }

void ImageMattingView::onFitToView() {
  if (!m_scribbleView) return;
  DocumentGlScope scope;
  m_scribbleView->onFitToView();
}

void ImageMattingView::onNormalView() {
  if (!m_scribbleView) return;
  DocumentGlScope scope;
  m_scribbleView->onNormalView();
}

void ImageMattingView::setZoomLabel(const QVariant&) {
  if (!m_scribbleView) return;
  // In float: 0.9f x 100 is 90, where double arithmetic gives 89.99999.
  const float percent = m_scribbleView->getCanvasScale() * 100.0f;
  // The cast truncates: a scale of 0.456 reads "45%".
  m_zoomLabel->setText(QStringLiteral("%1%").arg(static_cast<int>(percent)));
}

// ---- status line ---------------------------------------------------------------------------------

void ImageMattingView::refreshInfoStatus(const QVariant& text) {
  // Any thread; shown from the event loop, in posting order.
  const QString status = text.toString();
  // The queued call runs the lambda on this view's thread, in posting order. Qt drops it if the
  // view is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, status] {
        // The worker's texts are of the photo being replaced: the import's status stays.
        if (!m_importing) dealRefreshInfoStatus(status);
      },
      Qt::QueuedConnection);
}

void ImageMattingView::dealRefreshInfoStatus(const QString& text) {
  m_infoLabel->setText(text);
  // Every call discards the old spinner. A new one is built only for non-empty text, so a spinner
  // runs only while a status shows.
  delete m_statusProgress2;
  m_statusProgress2 = nullptr;
  if (text.isEmpty()) {
    m_infoLabel->hide();
    return;
  }
  m_infoLabel->show();
  // The new spinner takes m_statusProgress's parent and geometry; m_statusProgress itself only
  // marks the place.
  m_statusProgress2 = new StatusSpinner(m_statusProgress->parentWidget());
  m_statusProgress2->setGeometry(m_statusProgress->geometry());
  m_statusProgress2->show();
  m_statusProgress2->startAnimation();
}
