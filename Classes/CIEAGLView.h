#pragma once
// The painting view: the window's OpenGL content and the scene director's host. It owns the
// scene's GLView (frame size in points, touches) and, once its context exists, the scene
// RenderContext of that context. A precise 1/30 s timer ticks the frame loop while the director
// animates; Qt timers also fire in menus and modal dialogs, so the loop keeps running there.
//
// Each tick advances the director (actions, timers) inside the view's context and asks for a
// paint only when the director says a frame is due; paintGL draws the scene. A frame that shows
// what is already on screen, the whole window composed again with it, costs the software
// rasteriser several cores at 30 frames a second. Every way in from outside (input, commands,
// the plug-in's document calls) opens a DocumentGlScope, which makes the next frame due; so do a
// resize, running actions and timers, and a document view whose refresh is not done.
//
// It also keeps the tool-tip rectangles and the keyed tracking areas that the scene side registers
// through the controller. Rectangles arrive in view points with y measured from the bottom, as
// the scene measures them; they are converted at the hit test. The cursor stays the arrow.
//
// Input (CIEAGLViewInput.cpp): the left button and the pen's tip become scene touches, a new id
// per press, at (x, y) / zoom (Qt measures y from the top, as the scene's view points do); while a
// pen is near, each posts "notificationTabletPressure" first. Right-button drags are posted as
// "notificationRightMouseDown/Move/Up" and never reach the touch dispatcher; the wheel posts
// "notificationScrollWheel". One dropped local file goes to the controller's open-file answer.
// Events a child widget (the plug-in's overlay) ignores arrive here by Qt's propagation; a pen
// press over a child is left to the mouse event Qt makes of it, which the child sees first.
//
// Never reparent it: Qt would make a new context and every document texture would die with the
// old one. Main thread only.

#include <QOpenGLWidget>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>

#include "GLView.h"

namespace scene {
class RenderContext;
}

class CIEAGLView : public QOpenGLWidget {
  Q_OBJECT

 public:
  static constexpr int kFrameIntervalMs = 33;

  explicit CIEAGLView(QWidget* parent = nullptr);
  ~CIEAGLView() override;

  // The live painting view, or null.
  static CIEAGLView* shared();

  scene::GLView& sceneView() { return m_sceneView; }
  // Null until initializeGL has run.
  scene::RenderContext* renderContext() const { return m_renderContext.get(); }
  // Event positions are divided by it on their way to the scene; 1.0.
  float frameZoomFactor() const { return m_frameZoomFactor; }
  void setFrameZoomFactor(float zoom) { m_frameZoomFactor = zoom; }

  // Frames drawn, and how long the last paintGL took (seconds).
  quint64 frameCount() const { return m_frames; }
  double lastPaintSeconds() const { return m_lastPaintSeconds; }
  // Turns of the frame loop, and those that asked for a frame (Qt paints on its own too, when
  // the window is exposed or resized).
  quint64 tickCount() const { return m_ticks; }
  quint64 frameRequests() const { return m_frameRequests; }

  // One turn of the frame loop, as the timer runs it; tests stop the timer and turn it by hand.
  void tick();
  QTimer& frameTimer() { return m_frameTimer; }

  // Tool tips: a rectangle per key; enable false only removes the key's rectangle.
  void refreshTooltipArea(const QRectF& rect, const QString& text, int key, bool enable);
  // The text registered under a tag, "" for an unknown one.
  QString stringForToolTip(int tag) const;
  // The tag of the first rectangle in key order holding a point (view points from the bottom);
  // 0 when none does.
  int toolTipTagAt(QPointF point) const;

  // Keyed tracking areas (view points from the bottom).
  void addTrackingArea(const QRectF& rect, const QString& key);
  void removeTrackingAreaForKey(const QString& key);
  bool hasTrackingArea(const QString& key) const { return m_trackingAreas.contains(key); }
  // The area the pointer last entered; empty when none.
  QRectF mouseEnterRect() const { return m_mouseEnterRect; }
  void setGLViewState(int state) { m_glViewState = state; }
  int glViewState() const { return m_glViewState; }
  void setCursorByState();

  // True while a tablet pen is in proximity; the application-wide TabletProximityFilter sets it.
  bool isEnteringProximity() const { return m_isEnteringProximity; }
  void setEnteringProximity(bool entering) { m_isEnteringProximity = entering; }

  // A view position (Qt, y from the top) in view points from the bottom.
  QPointF toBottomUp(QPointF viewPosition) const { return {viewPosition.x(), height() - viewPosition.y()}; }

 signals:
  // The context and the RenderContext exist; emitted once, at the end of initializeGL.
  void glReady();
  // The view's size in points changed.
  void sizeChanged(QSize points);

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  bool event(QEvent* e) override;

  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void tabletEvent(QTabletEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  enum class Phase { Began, Moved, Ended };
  struct ToolTipInfo {
    QRectF rect;
    QString text;
    int tag = 0;
  };

  void releaseRenderContext();
  const ToolTipInfo* toolTipAt(QPointF point) const;
  void mouseEntered(const QRectF& area);
  void mouseExited();
  void cursorUpdate(QPointF point);
  void trackPointer(QPointF point);

  // The scene's view point for a Qt view position.
  QPointF scenePoint(QPointF viewPosition) const;
  // The touch id for a phase: a new one at Began; -1 when no press of that kind is down.
  int touchId(int* current, Phase phase);
  void leftButton(Phase phase, QPointF viewPosition, float pressure);
  void cancelLeftTouch();
  void rightButton(Phase phase, QPointF viewPosition);

  scene::GLView m_sceneView;
  std::unique_ptr<scene::RenderContext> m_renderContext;
  QTimer m_frameTimer;
  float m_frameZoomFactor = 1.0f;
  quint64 m_frames = 0;
  quint64 m_ticks = 0;
  quint64 m_frameRequests = 0;
  double m_lastPaintSeconds = 0;

  std::map<int, ToolTipInfo> m_mapTooltip;
  int m_nextToolTipTag = 0;
  std::map<QString, QRectF> m_trackingAreas;
  QRectF m_mouseEnterRect;
  int m_glViewState = 3;

  bool m_isEnteringProximity = false;
  int m_lastTouchId = 0;
  int m_leftTouchId = -1;   // the left press (or pen tip) down, -1 when none
  bool m_leftFromPen = false;  // that press came from the pen
  QPointF m_leftLast;          // where it was last handed on, in scene points
  int m_rightTouchId = -1;  // the right press down, -1 when none
};
