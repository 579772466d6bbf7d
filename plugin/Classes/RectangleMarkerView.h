#pragma once
// The subject rectangle over the scribble view: a transparent widget on the scribble view's frame
// that outlines the rectangle the cut-out is computed in and carries four corner handles
// (MyCustomButton, tags 401 left-top, 402 left-bottom, 403 right-top, 404 right-bottom) that
// resize it. In move mode a left drag anywhere on it moves the rectangle; otherwise it hands its
// mouse, pen, wheel and enter/leave events to the scribble view, which paints through it.
//
// Rectangles are in this widget's points, origin lower left, y up; the handles and the painting
// flip at the widget boundary. Handles and the outline follow a change 0.05 s later. Other buttons
// than the left one are left to the parents (the main view pans with the right one).
//
// Notifications on WindowNotificationCenter::shared(): it observes "customBtnMouseDown" (int tag,
// -1 when a handle is released) and "moveCustomButton" ({"deltaX", "deltaY", "tag"}); a move
// posts "stopCutOutThread" on press and "changeTrimap" on release. Main thread only.

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "FocusRect.h"
#include "MarkerLink.h"

class MyCustomButton;
class QVariant;

class RectangleMarkerView : public QWidget, public MarkerLink {
  Q_OBJECT

 public:
  enum HandleTag { LeftTop = 401, LeftBottom = 402, RightTop = 403, RightBottom = 404 };
  // Neither side of the rectangle may become this short through a handle.
  static constexpr double kMinimumSide = 25;
  static constexpr int kHandleSize = 30;

  explicit RectangleMarkerView(QWidget* parent = nullptr);
  ~RectangleMarkerView() override;

  // The widget that gets the events the marker does not use; not owned, may go first.
  void setScribbleView(QWidget* scribbleView);
  QWidget* scribbleView() const { return m_scribbleView; }

  FocusRect getRectangleRect() const override { return m_rectangleRect; }
  // Stores the rectangle; the outline and the handles follow 0.05 s later.
  void setRectangleRect(const FocusRect& rect) override;

  // Redraws the outline and places the handles at the rectangle's corners.
  void setViewsFrame();

  // The tag of the handle being dragged, -1 when none.
  int getResponserViewTag() const { return m_nResponserViewTag; }
  void setCanMove(bool canMove) { m_bCanMove = canMove; }
  bool isCanMove() const { return m_bCanMove; }

  // The handle with this tag; null for other tags.
  MyCustomButton* handle(int tag) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void customBtnMouseDown(const QVariant& tag);
  void changeRectangleRect(const QVariant& move);
  void mouseDown(QMouseEvent* event);
  void mouseDragged(QMouseEvent* event);
  void mouseUp(QMouseEvent* event);
  // Sends the event to the scribble view at the same screen position; whether it was taken.
  bool forwardToScribbleView(QEvent* event);

  QPointer<QWidget> m_scribbleView;
  MyCustomButton* m_btnLeftTop = nullptr;
  MyCustomButton* m_btnLeftBottom = nullptr;
  MyCustomButton* m_btnRightTop = nullptr;
  MyCustomButton* m_btnRightBottom = nullptr;
  FocusRect m_rectangleRect;
  // The rectangle when the current handle drag or move began; all zeros when none is under way.
  FocusRect m_prevRectangleRect;
  // A move's press position in the window, y up.
  QPointF m_prevPoint;
  int m_nResponserViewTag = -1;
  bool m_bCanMove = false;
};
