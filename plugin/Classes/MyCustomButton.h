#pragma once
// A corner handle of the rectangle marker: a 30 x 30 image button whose presses and drags become
// notifications on WindowNotificationCenter::shared(), which the marker turns into a new rectangle.
// Qt's own button tracking is not used: press, drag and release are the handle's own.
//
// Press and drag positions are window positions, y up (origin at the window's lower left), so a
// drag's deltas read as the marker's rectangle does. Main thread only.

#include <QAbstractButton>
#include <QPixmap>
#include <QPointF>
#include <optional>

class MyCustomButton : public QAbstractButton {
  Q_OBJECT

 public:
  // Observes "mouseRangeOut" until it goes.
  MyCustomButton(int tag, const QPixmap& image, QWidget* parent = nullptr);
  ~MyCustomButton() override;

  int tag() const { return m_tag; }
  // Whether a press is under way (its release has not run yet).
  bool isDragging() const { return m_prePoint.has_value(); }

  // The handle's three steps; the marker hands drags that reach it here.
  void mouseDown(const QPointF& windowPoint);
  void mouseDragged(const QPointF& windowPoint);
  void mouseUp();

  // An event's position in its window, y up.
  static QPointF windowPoint(const QWidget* receiver, const QPointF& scenePosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool insideMarker() const;

  const int m_tag;
  QPixmap m_image;
  // The press position; empty while no drag is under way.
  std::optional<QPointF> m_prePoint;
};
