#include "ShowImageView.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <string_view>
#include <vector>

#include "ImageEncoder.h"
#include "MyCustomedSliderCell.h"
#include "ResultComposite.h"
#include "ResultControlBar.h"
#include "ResultEffectsSide.h"
#include "ScribbleView.h"
#include "WholeFileWriter.h"
#include "WindowNotificationCenter.h"

namespace {

constexpr int kRefreshAfterRectMs = 200;
constexpr int kApplyBlurTypeAfterMs = 200;
constexpr int kFirstBlurTypeTag = 401, kLastBlurTypeTag = 404;

// The picture as a read-only QImage over the same pixels; the QImage keeps the picture alive.
QImage wrap(const SharedFocusImage& image) {
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->pixels.size() < image->rowBytes() * std::size_t(image->height))
    return {};
  auto* keep = new SharedFocusImage(image);
  return QImage(
      image->pixels.data(), image->width, image->height, qsizetype(image->rowBytes()),
      QImage::Format_RGBA8888_Premultiplied, [](void* p) { delete static_cast<SharedFocusImage*>(p); }, keep);
}

// The encoder's type for a path: its extension when that names one exactly, else PNG.
std::string_view fileTypeOf(const QString& path) {
  const QString extension = QFileInfo(path).suffix();
  for (std::string_view type : {"png", "jpg", "bmp", "tiff", "gif"})
    if (extension == QLatin1String(type.data(), qsizetype(type.size()))) return type;
  return "png";
}

}  // namespace

// The real scribble view behind the result view's narrow link. Only virtual members are called,
// through a guarded pointer, so a scribble view that goes first is simply absent.
class ShowImageView::ScribbleViewLink final : public ResultScribbleLink {
 public:
  explicit ScribbleViewLink(ScribbleView* view) : m_view(view) {}

  int getBlurType() const override { return m_view ? m_view->getBlurType() : 0; }
  void stopCutOutImageThread() override {
    if (m_view) m_view->stopCutOutImageThread();
  }
  void setBlurType(int type) override {
    if (m_view) m_view->setBlurType(type);
  }
  void scrollWheel(const QWheelEvent* event) override {
    if (m_view) m_view->scrollWheel(event);
  }
  float getCanvasScale() const override { return m_view ? m_view->getCanvasScale() : 0.0f; }
  bool isEndThreadStatus() const override { return !m_view || m_view->isEndThreadStatus(); }

 private:
  QPointer<ScribbleView> m_view;
};

ShowImageView::ShowImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

ShowImageView::~ShowImageView() = default;

// ---- connections ----------------------------------------------------------------------------------

void ShowImageView::setScribbleView(ScribbleView* view) {
  m_ownedScribbleLink = view ? std::make_unique<ScribbleViewLink>(view) : nullptr;
  m_scribble = m_ownedScribbleLink.get();
  // Joined to the plug-in's scribble view, the view runs the plug-in's own blur side.
  if (view && !m_blurSide) setBlurSide(std::make_unique<ResultEffectsSide>(*this));
}

void ShowImageView::setScribbleLink(ResultScribbleLink* link) {
  m_ownedScribbleLink.reset();
  m_scribble = link;
}

void ShowImageView::setBlurSide(std::unique_ptr<ResultBlurSide> side) {
  m_blurSide = std::move(side);
  m_filterControlsBuilt = false;
  buildFilterControlsWhenReady();
}

ResultControlBar* ShowImageView::buildControls(QWidget* parent) {
  if (m_controls) return m_controls;
  m_controls = new ResultControlBar(parent);
  connect(m_controls, &ResultControlBar::blurTypePressed, this, &ShowImageView::onBlurType);
  MyCustomedSliderCell* slider = m_controls->blurMetricsSlider();
  {
    const QSignalBlocker quiet(slider);
    slider->setValue(blurMetrics());
  }
  connect(slider, &QSlider::valueChanged, this, &ShowImageView::changeBlurMetrics);
  buildFilterControlsWhenReady();
  return m_controls;
}

void ShowImageView::buildFilterControlsWhenReady() {
  if (m_filterControlsBuilt || !m_blurSide || !m_controls) return;
  m_filterControlsBuilt = true;
  m_blurSide->buildFilterControls(m_controls->filterArea());
}

// ---- images -----------------------------------------------------------------------------------------

void ShowImageView::setImage(SharedFocusImage cutOut) {
  if (!cutOut) return;
  {
    const std::lock_guard lock(m_sourceMutex);
    m_cutOutSource = cutOut;
  }
  m_showImage = wrap(cutOut);
  m_cgShowImage = m_showImage;
  if (m_showImage.isNull() || !m_blurSide) return;
  // Filtering may take a while; the caller (the engine's drain) goes on first.
  QMetaObject::invokeMethod(
      this,
      [this, image = m_showImage] {
        if (m_blurSide) m_blurSide->foregroundChanged(image);
      },
      Qt::QueuedConnection);
}

void ShowImageView::setBGImage(SharedFocusImage photo) {
  if (!photo) return;
  {
    const std::lock_guard lock(m_sourceMutex);
    m_photoSource = photo;
  }
  m_showBgImage = wrap(photo);
  m_cgShowBgImage = m_showBgImage;
}

void ShowImageView::setBgCGImage(SharedFocusImage background) {
  if (!background) return;
  m_cgShowBgImage = wrap(background);
}

void ShowImageView::setDisplayedForeground(const QImage& foreground) {
  if (foreground.isNull()) return;
  m_cgShowImage = foreground.format() == QImage::Format_RGBA8888_Premultiplied
                      ? foreground
                      : foreground.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

SharedFocusImage ShowImageView::photo() const {
  const std::lock_guard lock(m_sourceMutex);
  return m_photoSource;
}

SharedFocusImage ShowImageView::cutOut() const {
  const std::lock_guard lock(m_sourceMutex);
  return m_cutOutSource;
}

void ShowImageView::setImageSize(int width, int height) {
  m_imageWidth = width;
  m_imageHeight = height;
}

QSize ShowImageView::imageSize() const { return QSize(m_imageWidth.load(), m_imageHeight.load()); }

void ShowImageView::setSmallImageSize(int width, int height) { m_smallImageSize = QSize(width, height); }

void ShowImageView::setImageCutAlgorithm(int algorithm) { m_nCutAlgorithm = algorithm; }

int ShowImageView::getImageCutAlgorithm() const { return m_nCutAlgorithm; }

// ---- drawing ----------------------------------------------------------------------------------------

void ShowImageView::changeImageRect(const FocusRect& rectInView) {
  m_imageRect = rectInView;
  QTimer::singleShot(kRefreshAfterRectMs, this, &ShowImageView::refresh);
}

QRectF ShowImageView::imageRectQt() const {
  return QRectF(m_imageRect.x, height() - m_imageRect.y - m_imageRect.height, m_imageRect.width,
                m_imageRect.height);
}

void ShowImageView::refresh() {
  if (m_bRefreshing) return;
  m_bRefreshing = true;
  update();
}

void ShowImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(kBackdrop));
  // Cleared on every paint, not only a full one: a refresh asked for before the images came
  // must not keep later refreshes from drawing them.
  m_bRefreshing = false;
  if (m_cgShowBgImage.isNull() || m_cgShowImage.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF target = imageRectQt();
  painter.drawImage(target, m_cgShowBgImage);
  painter.drawImage(target, m_cgShowImage);
}

// ---- blur types and metrics ---------------------------------------------------------------------

void ShowImageView::onBlurType(int tag) {
  const int current = m_scribble ? m_scribble->getBlurType() : 0;
  if (tag == current + 400) return;
  if (m_scribble) m_scribble->stopCutOutImageThread();
  if (m_controls) m_controls->showSelectedBlurType(tag);
  const int type = tag - 400;
  QTimer::singleShot(kApplyBlurTypeAfterMs, this, [this, type] {
    if (!m_scribble) return;
    m_scribble->setBlurType(type);
    // A preset the working document could not store leaves the one in force.
    if (m_controls) m_controls->showSelectedBlurType(m_scribble->getBlurType() + 400);
  });
}

void ShowImageView::setBlurType(int type) {
  const int tag = type + 400;
  if (tag >= kFirstBlurTypeTag && tag <= kLastBlurTypeTag) onBlurType(tag);
}

void ShowImageView::changeBlurTypeUI(int type) {
  if (m_controls) m_controls->showSelectedBlurType(type + 400);
}

void ShowImageView::hideBlurType(bool hide) {
  if (m_controls) m_controls->blurTypeView()->setVisible(!hide);
}

void ShowImageView::setBlurMetrics(int metrics) {
  m_nBlurMetrics = metrics;
  if (!m_controls) return;
  const QSignalBlocker quiet(m_controls->blurMetricsSlider());
  m_controls->blurMetricsSlider()->setValue(metrics);
}

void ShowImageView::changeBlurMetrics(int value) {
  m_nBlurMetrics = value;
  WindowNotificationCenter::shared().post("blurBackgroundSmallAndBig");
}

int ShowImageView::blurMetrics() const { return m_nBlurMetrics.load(); }

void ShowImageView::stopThread(bool stop) { m_bTreadStopFlagBlur = stop; }

void ShowImageView::dealBlurBackgroundImage(bool preview, BlurJob& job) {
  if (m_blurSide) m_blurSide->dealBlurBackgroundImage(preview, job);
}

// ---- output -----------------------------------------------------------------------------------------

QImage ShowImageView::composite() const {
  if (m_showImage.isNull() || m_showBgImage.isNull()) return {};
  const QSize size = imageSize();
  return composeResult(m_cgShowBgImage, m_cgShowImage, size.isEmpty() ? m_showBgImage.size() : size);
}

bool ShowImageView::saveImage(const QString& path, QString* failure) {
  if (failure) failure->clear();
  const QImage image = composite();
  if (image.isNull()) return false;
  std::vector<std::uint8_t> bytes;
  if (!imageio::encodeImage(straightRgba(image), fileTypeOf(path), bytes)) {
    if (failure) *failure = QStringLiteral("The picture could not be encoded.");
    return false;
  }
  return WholeFileWriter::writeFile(path, reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), failure);
}

bool ShowImageView::copyToClipboard() {
  const QImage image = composite();
  if (image.isNull()) return false;
  QGuiApplication::clipboard()->setImage(image);
  return true;
}

// ---- events -------------------------------------------------------------------------------------------

void ShowImageView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ShowImageView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void ShowImageView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void ShowImageView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void ShowImageView::wheelEvent(QWheelEvent* event) {
  if (m_scribble) m_scribble->scrollWheel(event);
  event->accept();
}
