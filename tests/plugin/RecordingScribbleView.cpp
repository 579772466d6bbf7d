#include "RecordingScribbleView.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>

#include "ImageMattingView.h"
#include "WindowNotificationCenter.h"

namespace test {

namespace {
// A QPointer turns null when its view is destroyed, so after a shell is torn down
// lastRecordingScribbleView returns null and not a dangling pointer.
QPointer<RecordingScribbleView> g_last;
}  // namespace

bool RecordingScribbleView::startImport(const QByteArray& bytes, std::function<void(int result)> finished) {
  const QString path = QFile::decodeName(bytes);
  calls += "importImage " + path;
  // Captures everything by value, so it can still run after startImport has returned while a real
  // import finishes. A nonzero result leaves scale and imagePath as they were, but the path is
  // still recorded.
  const auto answer = [this, path, bytes, finished = std::move(finished)](int result) {
    importResult = result;
    if (result == 0) {
      scale = realImport ? ScribbleView::getCanvasScale() : 1.0f;
      imagePath = path;
    }
    importedPaths += path;
    importedPathBytes += bytes;
    finished(result);
  };
  if (realImport) return ScribbleView::startImport(bytes, answer);
  // Answers synchronously with the preset importResult, which is 0 by default, so a test can set
  // it beforehand to make the import fail.
  answer(importResult);
  return true;
}

QString RecordingScribbleView::getImageFilePath() const { return imagePath; }
float RecordingScribbleView::getCanvasScale() const { return realImport ? ScribbleView::getCanvasScale() : scale; }

void RecordingScribbleView::changeCanvasScale(float s) {
  calls += QStringLiteral("changeCanvasScale %1").arg(s);
  if (realImport) return ScribbleView::changeCanvasScale(s);
  // Non-positive scales are ignored but still recorded in calls.
  if (s <= 0) return;
  scale = s;
  WindowNotificationCenter::shared().post("setZoom");
}

void RecordingScribbleView::onNormalView() {
  calls += "onNormalView";
  if (realImport) return ScribbleView::onNormalView();
  scale = 1.0f;
  WindowNotificationCenter::shared().post("setZoom");
}

void RecordingScribbleView::onFitToView() {
  calls += "onFitToView";
  if (realImport) ScribbleView::onFitToView();
}

void RecordingScribbleView::setBlurMode(int mode) {
  calls += QStringLiteral("setBlurMode %1").arg(mode);
  blurMode = mode;
}

void RecordingScribbleView::setPaintStatus(int status) {
  calls += QStringLiteral("setPaintStatus %1").arg(status);
  paintStatus = status;
}

void RecordingScribbleView::setPaintBlurLevel(int level) {
  calls += QStringLiteral("setPaintBlurLevel %1").arg(level);
  blurLevel = level;
}

void RecordingScribbleView::setBlurType(int type) {
  calls += QStringLiteral("setBlurType %1").arg(type);
  blurType = type;
}

void RecordingScribbleView::changeBrush(const char* name) {
  brush = name ? name : "";
  calls += "changeBrush " + brush;
}

void RecordingScribbleView::changeColor(std::uint32_t c) {
  colour = c;
  // Formats the colour as six zero-padded hex digits: 0xFF is recorded as "changeColor 0000ff".
  calls += QStringLiteral("changeColor %1").arg(c, 6, 16, QChar('0'));
}

void RecordingScribbleView::undo() { calls += "undo"; }
void RecordingScribbleView::redo() { calls += "redo"; }

int RecordingScribbleView::count(const QString& call) const {
  int n = 0;
  // Counts exact matches and entries that start with the name and a space, so count("setBlurMode")
  // counts "setBlurMode 2" but count("undo") does not count "undoAll".
  for (const QString& c : calls) n += c == call || c.startsWith(call + ' ');
  return n;
}

void useRecordingScribbleViews() {
  ImageMattingView::setScribbleViewFactory([](QWidget* parent) -> ScribbleView* {
    auto* view = new RecordingScribbleView(parent);
    g_last = view;
    return view;
  });
}

RecordingScribbleView* lastRecordingScribbleView() { return g_last; }

QString writePng(const QString& path, int width, int height, unsigned rgb) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(rgb));
  image.save(path, "PNG");
  // Returns the absolute path, so callers can compare it directly with the paths that import
  // records.
  return QFileInfo(path).absoluteFilePath();
}

}  // namespace test
