/*
 * Manages the painting view's lifetime, frame loop, tool tips and tracking areas. The constructor
 * registers the shared instance and starts the 33 ms timer. `tick` does nothing until
 * `initializeGL` has built the RenderContext; after that it advances the director inside a
 * DocumentGlScope and requests a paint only when a frame is due. Tool-tip and tracking rectangles
 * are stored in bottom-up view points, and `event` converts each hover or help position with
 * `toBottomUp` before hit testing.
 */
#include "CIEAGLView.h"

#include <QCursor>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QOpenGLContext>
#include <QToolTip>
#include <chrono>

#include "AutoreleasePool.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "RenderContext.h"
#include "TabletProximityFilter.h"

namespace {
// Holds the most recently constructed view; the destructor clears it only if it still points at
// that view.
CIEAGLView* g_shared = nullptr;
}

CIEAGLView::CIEAGLView(QWidget* parent) : QOpenGLWidget(parent) {
  g_shared = this;
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::ArrowCursor);
  setAcceptDrops(true);
  new TabletProximityFilter(this);
  m_frameTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_frameTimer, &QTimer::timeout, this, &CIEAGLView::tick);
  // The timer starts now, but each tick returns early until the render context exists.
  m_frameTimer.start(kFrameIntervalMs);
}

CIEAGLView::~CIEAGLView() {
  m_frameTimer.stop();
  // Disconnecting first keeps a later context destruction from calling `releaseRenderContext` on
  // this view while it is being destroyed.
  if (context()) disconnect(context(), nullptr, this, nullptr);
  scene::Director& director = scene::Director::shared();
  // The director is detached only if it still points at this view's GLView.
  if (director.openGLView() == &m_sceneView) director.setOpenGLView(nullptr);
  releaseRenderContext();
  if (g_shared == this) g_shared = nullptr;
}

// The kit's GL objects belong to this view's context: they go with it current.
void CIEAGLView::releaseRenderContext() {
  // This can run twice, from the context signal and from the destructor; the second call returns
  // here.
  if (!m_renderContext) return;
  makeCurrent();
  m_renderContext.reset();
  doneCurrent();
}

CIEAGLView* CIEAGLView::shared() { return g_shared; }

void CIEAGLView::tick() {
  scene::Director& director = scene::Director::shared();
  // The scene starts once the context exists.
  if (!director.isAnimating() || !m_renderContext) return;
  // Counts only the ticks that got past the guard.
  ++m_ticks;
  {
    DocumentGlScope scope(DocumentGlScope::Entry::FrameWork);
    // The autorelease pool is drained only when `advance` reports that it did something.
    if (director.advance()) scene::AutoreleasePool::shared().drain();
  }
  // With no frame due, no update is requested, so an unchanged window is not composed again.
  if (!director.needsDisplay()) return;
  ++m_frameRequests;
  update();
}

void CIEAGLView::initializeGL() {
  // Qt replaces the context when the view moves to another window; the old one takes the kit's
  // objects with it.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CIEAGLView::releaseRenderContext,
          Qt::UniqueConnection);
  // Creating the RenderContext may change which one is current, so the previous current one is
  // restored afterwards, or none is left current if there was none.
  scene::RenderContext* previous = scene::RenderContext::current();
  m_renderContext = std::make_unique<scene::RenderContext>();
  // The size is in points plus the device pixel ratio, for example 800 by 600 at 2.0.
  m_renderContext->setWindowSize(float(width()), float(height()), float(devicePixelRatioF()));
  m_sceneView.setFrameSize(float(width()), float(height()));
  if (previous) {
    previous->makeCurrent();
  } else {
    scene::RenderContext::clearCurrent();
  }
  emit glReady();
}

void CIEAGLView::resizeGL(int w, int h) {
  if (m_renderContext) m_renderContext->setWindowSize(float(w), float(h), float(devicePixelRatioF()));
  m_sceneView.setFrameSize(float(w), float(h));
  // A resize marks a frame due, so the next tick repaints.
  scene::Director::shared().setNeedsDisplay();
  emit sizeChanged(QSize(w, h));
}

void CIEAGLView::paintGL() {
  const auto start = std::chrono::steady_clock::now();
  {
    DocumentGlScope scope(DocumentGlScope::Entry::FrameWork);
    scene::Director::shared().drawScene();
  }
  ++m_frames;
  // The measurement covers only `drawScene`, on the steady clock.
  m_lastPaintSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool CIEAGLView::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(e);
      if (const ToolTipInfo* info = toolTipAt(toBottomUp(help->pos()))) {
        const QRectF& r = info->rect;
        // Converts the bottom-up rectangle back to Qt's top-down space. With a height of 600, a
        // rectangle at y 500 with height 50 has its top at 50.
        const QRectF shownOver(r.x(), height() - r.y() - r.height(), r.width(), r.height());
        QToolTip::showText(help->globalPos(), info->text, this, shownOver.toAlignedRect());
      } else {
        QToolTip::hideText();
        // True is returned in both branches, so the base class never handles tool-tip events.
        e->ignore();
      }
      return true;
    }
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      trackPointer(toBottomUp(static_cast<QHoverEvent*>(e)->position()));
      break;
    case QEvent::HoverLeave:
      // The leave event is acted on only if the pointer was inside an area.
      if (!m_mouseEnterRect.isNull()) mouseExited();
      break;
    default:
      break;
  }
  return QOpenGLWidget::event(e);
}

void CIEAGLView::refreshTooltipArea(const QRectF& rect, const QString& text, int key, bool enable) {
  m_mapTooltip.erase(key);
  // Each enable gives the key a fresh tag, starting at 1, so a tag taken before re-registration no
  // longer finds its text.
  if (enable) m_mapTooltip[key] = ToolTipInfo{rect, text, ++m_nextToolTipTag};
}

QString CIEAGLView::stringForToolTip(int tag) const {
  // This is a linear search of every key's entry, since the map is keyed by key rather than by
  // tag.
  for (const auto& [key, info] : m_mapTooltip) {
    if (info.tag == tag) return info.text;
  }
  return QString();
}

const CIEAGLView::ToolTipInfo* CIEAGLView::toolTipAt(QPointF point) const {
  for (const auto& [key, info] : m_mapTooltip) {
    // The map is ordered by key, so when rectangles overlap, the lowest key wins.
    if (info.rect.contains(point)) return &info;
  }
  return nullptr;
}

int CIEAGLView::toolTipTagAt(QPointF point) const {
  const ToolTipInfo* info = toolTipAt(point);
  // 0 cannot collide with a real tag, because tags start at 1.
  return info ? info->tag : 0;
}

void CIEAGLView::addTrackingArea(const QRectF& rect, const QString& key) {
  // Replacing a key first clears the entered rectangle and sets the cursor by state.
  removeTrackingAreaForKey(key);
  m_trackingAreas[key] = rect;
  // A cursor already inside the new area counts as entering it, without waiting for a hover move.
  if (rect.contains(toBottomUp(mapFromGlobal(QCursor::pos()).toPointF()))) {
    m_mouseEnterRect = rect;
    setCursor(Qt::ArrowCursor);
  }
}

void CIEAGLView::removeTrackingAreaForKey(const QString& key) {
  // An unknown key leaves everything unchanged; removing any key clears the entered rectangle,
  // whichever area that rectangle came from.
  if (m_trackingAreas.erase(key) == 0) return;
  m_mouseEnterRect = QRectF();
  setCursorByState();
}

// Every state shows the arrow.
void CIEAGLView::setCursorByState() {}

void CIEAGLView::mouseEntered(const QRectF& area) {
  setCursor(Qt::ArrowCursor);
  // In state 10 the entered rectangle is not recorded.
  if (m_glViewState != 10) m_mouseEnterRect = area;
}

void CIEAGLView::mouseExited() {
  // In state 10 the arrow is kept and the entered rectangle is left as it is.
  if (m_glViewState == 10) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  setCursorByState();
  m_mouseEnterRect = QRectF();
}

void CIEAGLView::cursorUpdate(QPointF point) {
  if (m_mouseEnterRect.contains(point)) {
    setCursor(Qt::ArrowCursor);
  } else {
    setCursorByState();
  }
}

// Hover moves stand in for the enter and exit events of the areas.
void CIEAGLView::trackPointer(QPointF point) {
  const QRectF* inside = nullptr;
  // Takes the first area in key order that holds the point.
  for (const auto& [key, rect] : m_trackingAreas) {
    if (rect.contains(point)) {
      inside = &rect;
      break;
    }
  }
  // Rectangles are compared by value, so two keys with equal rectangles count as the same area and
  // cause no exit and re-enter.
  if (!m_mouseEnterRect.isNull() && (!inside || *inside != m_mouseEnterRect)) mouseExited();
  if (inside && *inside != m_mouseEnterRect) mouseEntered(*inside);
  cursorUpdate(point);
}
