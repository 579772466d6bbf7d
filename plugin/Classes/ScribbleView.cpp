// Life cycle, links, the worker's requests, import, geometry and the engine's host.
#include "ScribbleView.h"

#include <QResizeEvent>
#include <QTimer>

#include <utility>

#include "ContourImageView.h"
#include "DocumentGlScope.h"
#include "HandOverBridge.h"
#include "PhotoResizeFolder.h"
#include "WindowNotificationCenter.h"

namespace {

constexpr int kInitViewDelayMs = 20;

}  // namespace

ScribbleView::ScribbleView(QWidget* parent) : QWidget(parent) {
  // The engine calls back through this host: the bridge exists before any request is queued.
  m_engine = std::make_unique<ScribbleEngine>(this);
  m_bridge = std::make_unique<HandOverBridge>(*m_engine, WindowNotificationCenter::shared());
  m_contourImageView = new ContourImageView(this);
  m_contourImageView->hide();
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
  QTimer::singleShot(kInitViewDelayMs, this, [this] { initView(); });
}

ScribbleView::~ScribbleView() {
  // The worker may post to the centre and call this host until it is joined.
  releaseData();
  m_bridge.reset();
  WindowNotificationCenter::shared().removeObservers(this);
  m_engine.reset();
  removePhotoResizeFolder();
}

// ---- set-up -------------------------------------------------------------------------------------

void ScribbleView::setSKContext(CANVAS_HANDLE context) { m_engine->setSKContext(context); }
void ScribbleView::setPluginID(int id) { m_engine->setPluginID(id); }
void ScribbleView::setShowImageView(ResultViewLink* view) { m_engine->setShowImageView(view); }
void ScribbleView::setRectangleMarkerView(MarkerLink* marker) { m_engine->setRectangleMarkerView(marker); }

void ScribbleView::setRadiusSliderSource(std::function<std::optional<float>()> source) {
  m_radiusSlider = std::move(source);
}

void ScribbleView::setMarkerMoveState(std::function<bool()> visibleAndMovable) {
  m_markerMovable = std::move(visibleAndMovable);
}

void ScribbleView::setImportPendingState(std::function<bool()> pending) { m_importPending = std::move(pending); }

void ScribbleView::setStoreFailureAlert(std::function<void(const QString& text)> alert) {
  m_storeFailureAlert = std::move(alert);
}

void ScribbleView::workNotStored(const std::string& text) {
  if (m_storeFailureAlert) m_storeFailureAlert(QString::fromStdString(text));
}

void ScribbleView::setContentWidget(QWidget* content) {
  m_content = content;
  syncLayout();
}

void ScribbleView::addTrackingArea() { m_tracking = true; }

void ScribbleView::initView() {
  if (m_observing) return;
  m_observing = true;
  auto& centre = WindowNotificationCenter::shared();
  centre.addObserver(this, "changeTrimap", [this](const QVariant&) { grabCutWithScribble(); });
  centre.addObserver(this, "stopCutOutThread", [this](const QVariant&) { stopCutOutImageThread(); });
  centre.addObserver(this, "changeGrabcutViewFrame", [this](const QVariant&) { changeGrabcutViewFrame(); });
  centre.addObserver(this, "blurBackgroundSmallAndBig", [this](const QVariant&) { blurBackgroundSmallAndBig(); });
}

void ScribbleView::releaseData() {
  if (m_engine) m_engine->releaseData();
}

// ---- worker and queue -----------------------------------------------------------------------------

int ScribbleView::stopCutOutImageThread() { return m_engine->stopCutOutImageThread(); }
int ScribbleView::cancelCutOutImageThread() { return m_engine->cancelCutOutImageThread(); }
bool ScribbleView::isEndThreadStatus() const { return m_engine->isEndThreadStatus(); }

// The cuts measure the marker, which needs the layout and the image layer's rectangle.
void ScribbleView::changeRectangleSegmentMask() {
  DocumentGlScope scope;
  syncLayout();
  m_engine->changeRectangleSegmentMask();
}

void ScribbleView::grabCutWithScribble() {
  DocumentGlScope scope;
  syncLayout();
  m_engine->grabCutWithScribble();
}

void ScribbleView::sharedMatting(bool small) { m_engine->sharedMatting(small); }
void ScribbleView::sharedMattingWithGrabCutMask() { m_engine->sharedMattingWithGrabCutMask(); }
void ScribbleView::watershedSegmentation(bool small) { m_engine->watershedSegmentation(small); }
void ScribbleView::blurBackground(bool small) { m_engine->blurBackground(small); }
void ScribbleView::blurBackgroundSmallAndBig() { m_engine->blurBackgroundSmallAndBig(); }
void ScribbleView::watershedSegmentAndBlur() { m_engine->watershedSegmentAndBlur(); }

// ---- import and geometry --------------------------------------------------------------------------

bool ScribbleView::startImport(const QByteArray& path, std::function<void(int result)> finished) {
  // The view outlives the decode's thread: releaseData joins it.
  const bool started = m_engine->startImport(
      path.toStdString(), [this] { QMetaObject::invokeMethod(this, [this] { endImport(); }, Qt::QueuedConnection); });
  if (started) m_importFinished = std::move(finished);
  return started;
}

bool ScribbleView::isImporting() const { return m_engine->importRunning(); }

void ScribbleView::endImport() {
  int result;
  {
    DocumentGlScope scope;
    syncLayout();
    result = m_engine->finishImport();
  }
  // A failed import keeps the current photo, the outlines over it included.
  if (result == 0) m_contourImageView->hide();
  if (const auto finished = std::exchange(m_importFinished, nullptr)) finished(result);
}

int ScribbleView::importImage(const QByteArray& path) {
  DocumentGlScope scope;
  syncLayout();
  const int result = m_engine->importImage(path.toStdString());
  // A failed import keeps the current photo, the outlines over it included.
  if (result == 0) m_contourImageView->hide();
  return result;
}

QString ScribbleView::importRefusal() const { return QString::fromStdString(m_engine->importRefusal()); }

QString ScribbleView::getImageFilePath() const { return QString::fromStdString(m_engine->getImageFilePath()); }

FocusRect ScribbleView::getImageRectInView() {
  syncLayout();
  return m_engine->getImageRectInView();
}

void ScribbleView::changeShowImageRect() {
  syncLayout();
  m_engine->changeShowImageRect();
}

void ScribbleView::changeGrabcutViewFrame() {
  syncLayout();
  m_engine->changeGrabcutViewFrame();
}

QWidget* ScribbleView::contentWidget() const {
  if (m_content) return m_content;
  if (QWidget* parent = parentWidget(); parent && parent->parentWidget()) return parent->parentWidget();
  return window();
}

void ScribbleView::syncLayout() {
  QWidget* content = contentWidget();
  const double contentHeight = content->height();
  // Through global positions: the content need not be an ancestor of this view.
  const QPoint topLeft = content == this ? QPoint(0, 0) : content->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
  const FocusRect frame{double(topLeft.x()), contentHeight - (topLeft.y() + height()), double(width()),
                        double(height())};
  // A new layout pans the document under the photo.
  DocumentGlScope scope;
  m_engine->setViewLayout(content->width(), contentHeight, frame);
}

FocusPoint ScribbleView::windowPoint(const QPointF& global) const {
  QWidget* content = contentWidget();
  const QPointF p = content->mapFromGlobal(global);
  return {p.x(), content->height() - p.y()};
}

QRect ScribbleView::qtRect(const FocusRect& r) const {
  return QRectF(r.x, height() - (r.y + r.height), r.width, r.height).toAlignedRect();
}

void ScribbleView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  syncLayout();
}

// ---- host -----------------------------------------------------------------------------------------

void ScribbleView::postDisplayMattImage(SharedFocusImage cutOut, std::uint64_t number) {
  WindowNotificationCenter::shared().post("displayMattImage",
                                          HandOverBridge::cutOutPayload(*m_engine, std::move(cutOut), number));
}

void ScribbleView::postRefreshTrimapMask(TrimapMask mask, std::uint64_t number) {
  WindowNotificationCenter::shared().post("refreshTrimapMask",
                                          HandOverBridge::trimapMaskPayload(*m_engine, std::move(mask), number));
}

void ScribbleView::wakeMain() { m_bridge->wake(); }

std::string ScribbleView::photoResizeFolder() { return ::photoResizeFolder(); }

std::optional<float> ScribbleView::radiusSliderValue() {
  if (!m_radiusSlider) return std::nullopt;
  return m_radiusSlider();
}

void ScribbleView::postZoomChanged() { WindowNotificationCenter::shared().post("setZoom"); }

void ScribbleView::postInfoStatus(const std::string& text) {
  WindowNotificationCenter::shared().post("refreshInfoStatus", QString::fromStdString(text));
}

void ScribbleView::imageRectChanged(const FocusRect& rectInView) {
  if (m_contourImageView->isVisible()) m_contourImageView->setGeometry(qtRect(rectInView));
}

void ScribbleView::contourImageChanged() {
  if (m_contourImageView->isVisible()) m_contourImageView->setImage(m_engine->contourImage());
}

void ScribbleView::hideOutlines() { m_contourImageView->hide(); }

void ScribbleView::scheduleAfter(double seconds, std::function<void()> call) {
  // The view's own timer: it dies with the view.
  QTimer::singleShot(int(seconds * 1000), this, [this, call = std::move(call)] {
    DocumentGlScope scope;
    syncLayout();
    call();
  });
}
