// The rectangle marker on a plain window: its handles resize the rectangle, move mode moves it,
// and otherwise its events reach the scribble view beneath. Drags are given in window points,
// y up, as the marker measures them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "MyCustomButton.h"
#include "RectangleMarkerView.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"

void PrintTo(const FocusRect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

struct SeenEvent {
  QEvent::Type type;
  QPointF position;
  Qt::MouseButton button;
};

// Stands in for the scribble view: keeps the events it is handed, in its own coordinates.
class RecordingScribbleView : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<SeenEvent> events;

 protected:
  void mousePressEvent(QMouseEvent* e) override { keep(e, e->button()); }
  void mouseMoveEvent(QMouseEvent* e) override { keep(e, e->button()); }
  void mouseReleaseEvent(QMouseEvent* e) override { keep(e, e->button()); }
  void wheelEvent(QWheelEvent* e) override { keep(e, Qt::NoButton); }
  // Picks its cursor on entry, as the scribble view does.
  void enterEvent(QEnterEvent* e) override {
    keep(e, Qt::NoButton);
    setCursor(Qt::CrossCursor);
  }
  void leaveEvent(QEvent* e) override { events.push_back({e->type(), {}, Qt::NoButton}); }

 private:
  void keep(QSinglePointEvent* e, Qt::MouseButton button) {
    events.push_back({e->type(), e->position(), button});
    e->accept();
  }
};

// Stands in for the main view: counts the presses that climb to it.
class HostView : public QWidget {
 public:
  int rightPresses = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) ++rightPresses;
    e->accept();
  }
};

// The marker's notifications as "name" or "name value", in posting order.
class PostRecorder {
 public:
  PostRecorder() {
    for (const char* name : {"stopCutOutThread", "customBtnMouseDown", "changeTrimap"}) {
      const QString text = QString::fromLatin1(name);
      WindowNotificationCenter::shared().addObserver(this, name, [this, text](const QVariant& v) {
        posts << (v.isValid() ? text + " " + v.toString() : text);
      });
    }
  }
  ~PostRecorder() { WindowNotificationCenter::shared().removeObservers(this); }
  QStringList take() { return std::exchange(posts, {}); }

  QStringList posts;
};

void sendMouse(QWidget* w, QEvent::Type type, QPointF local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent e(type, local, w->mapTo(w->window(), local), w->mapToGlobal(local), button, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void wheelAt(QWidget* w, QPointF local) {
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

class PluginMarker : public ::testing::Test {
 protected:
  PluginMarker() {
    host.resize(700, 500);
    scribble = new RecordingScribbleView(&host);
    scribble->setGeometry(100, 50, 400, 300);
    marker = new RectangleMarkerView(&host);
    marker->setGeometry(100, 50, 400, 300);
    marker->setScribbleView(scribble);
    marker->setRectangleRect({20, 30, 100, 80});
  }

  // Presses a handle at its centre, drags it by each y-up delta in turn, releases it.
  void dragHandle(int tag, const std::vector<QPointF>& deltas) {
    MyCustomButton* button = marker->handle(tag);
    const QPointF centre(15, 15);
    sendMouse(button, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    for (const QPointF& d : deltas)
      sendMouse(button, QEvent::MouseMove, centre + QPointF(d.x(), -d.y()), Qt::NoButton, Qt::LeftButton);
    sendMouse(button, QEvent::MouseButtonRelease, centre + QPointF(deltas.back().x(), -deltas.back().y()),
              Qt::LeftButton, Qt::NoButton);
  }

  // The marker's own drag from `start` (marker coordinates, Qt) by y-up deltas.
  void dragMarker(QPointF start, const std::vector<QPointF>& deltas) {
    sendMouse(marker, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (const QPointF& d : deltas)
      sendMouse(marker, QEvent::MouseMove, start + QPointF(d.x(), -d.y()), Qt::NoButton, Qt::LeftButton);
    sendMouse(marker, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  }

  HostView host;
  RecordingScribbleView* scribble;
  RectangleMarkerView* marker;
  PostRecorder recorder;
};

TEST_F(PluginMarker, HandleDragsResizeFromTheSavedRectangleKeepingTheOppositeCorner) {
  const FocusRect start{20, 30, 100, 80};
  struct Row {
    const char* name;
    int tag;
    std::vector<QPointF> drags;
    FocusRect expected;
  };
  const Row rows[] = {
      {"left-top by (10, 5), measured from the press", 401, {{4, 2}, {10, 5}}, {30, 30, 90, 85}},
      {"left-bottom by (10, 10)", 402, {{10, 10}}, {30, 40, 90, 70}},
      {"right-top by (5, -54)", 403, {{5, -54}}, {20, 30, 105, 26}},
      {"right-bottom by (10, 20)", 404, {{10, 20}}, {20, 50, 110, 60}},
      {"right-bottom by dx -80: width 20 refused", 404, {{-80, 0}}, start},
      {"width exactly 25 refused", 404, {{-75, 0}}, start},
      {"width 26 taken", 404, {{-74, 0}}, {20, 30, 26, 80}},
      {"height exactly 25 refused", 403, {{5, -55}}, start},
      {"a refused drag keeps the last size taken", 404, {{-50, 0}, {-80, 0}}, {20, 30, 50, 80}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    marker->setRectangleRect(start);
    dragHandle(row.tag, row.drags);
    EXPECT_EQ(marker->getRectangleRect(), row.expected);
    EXPECT_EQ(marker->getResponserViewTag(), -1);
  }
  EXPECT_TRUE(scribble->events.empty());
}

TEST_F(PluginMarker, HandlePressStopsTheCutAndReleaseAsksForANewOne) {
  MyCustomButton* button = marker->handle(401);
  sendMouse(button, QEvent::MouseButtonPress, {15, 15}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(recorder.take(), QStringList({"stopCutOutThread", "customBtnMouseDown 401"}));
  EXPECT_EQ(marker->getResponserViewTag(), 401);
  sendMouse(button, QEvent::MouseButtonRelease, {15, 15}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(recorder.take(), QStringList({"customBtnMouseDown -1", "changeTrimap"}));
  EXPECT_EQ(marker->getResponserViewTag(), -1);
  // Right presses are not the handle's: they climb to the main view.
  sendMouse(button, QEvent::MouseButtonPress, {15, 15}, Qt::RightButton, Qt::RightButton);
  EXPECT_TRUE(recorder.take().isEmpty());
  EXPECT_EQ(host.rightPresses, 1);
}

TEST_F(PluginMarker, PostedMouseRangeOutEndsTheHandleDragOnce) {
  MyCustomButton* button = marker->handle(402);
  sendMouse(button, QEvent::MouseButtonPress, {15, 15}, Qt::LeftButton, Qt::LeftButton);
  sendMouse(button, QEvent::MouseMove, {25, 5}, Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(marker->getRectangleRect(), (FocusRect{30, 40, 90, 70}));
  recorder.take();

  WindowNotificationCenter::shared().post("mouseRangeOut");
  EXPECT_EQ(recorder.take(), QStringList({"customBtnMouseDown -1", "changeTrimap"}));
  EXPECT_EQ(marker->getResponserViewTag(), -1);
  EXPECT_FALSE(button->isDragging());

  // What Qt's grab still delivers afterwards changes and posts nothing.
  sendMouse(button, QEvent::MouseMove, {60, 5}, Qt::NoButton, Qt::LeftButton);
  sendMouse(button, QEvent::MouseButtonRelease, {60, 5}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(marker->getRectangleRect(), (FocusRect{30, 40, 90, 70}));
  EXPECT_TRUE(recorder.take().isEmpty());
}

TEST_F(PluginMarker, MoveModeMovesByWholePointsTowardZero) {
  marker->setCanMove(true);
  const QPointF start(200, 150);
  sendMouse(marker, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(recorder.take(), QStringList({"stopCutOutThread"}));
  sendMouse(marker, QEvent::MouseMove, start + QPointF(10.7, 3.2), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(marker->getRectangleRect(), (FocusRect{30, 27, 100, 80}));
  // Measured from the press, truncated toward zero on both sides.
  sendMouse(marker, QEvent::MouseMove, start + QPointF(-5.9, -7.5), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(marker->getRectangleRect(), (FocusRect{15, 37, 100, 80}));
  sendMouse(marker, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(recorder.take(), QStringList({"changeTrimap"}));
  // Idle again: a drag without a press moves nothing.
  sendMouse(marker, QEvent::MouseMove, start + QPointF(40, 40), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(marker->getRectangleRect(), (FocusRect{15, 37, 100, 80}));
  EXPECT_TRUE(scribble->events.empty());
}

TEST_F(PluginMarker, WithoutMoveModeEventsReachTheScribbleViewAndNothingIsPosted) {
  // The marker sits 10 points right of and below the scribble view here, so a copied position
  // would show.
  marker->setGeometry(110, 60, 390, 290);
  dragMarker({40, 50}, {{5, 0}});
  wheelAt(marker, {40, 50});
  ASSERT_EQ(scribble->events.size(), 4u);
  const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease,
                                QEvent::Wheel};
  const QPointF positions[] = {{50, 60}, {55, 60}, {50, 60}, {50, 60}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scribble->events[i].type, types[i]);
    EXPECT_EQ(scribble->events[i].position, positions[i]);
  }
  EXPECT_EQ(scribble->events[0].button, Qt::LeftButton);
  EXPECT_TRUE(recorder.take().isEmpty());
  EXPECT_EQ(marker->getRectangleRect(), (FocusRect{20, 30, 100, 80}));

  // The right button is the main view's (it pans), never the scribble view's.
  sendMouse(marker, QEvent::MouseButtonPress, {40, 50}, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(host.rightPresses, 1);
  EXPECT_EQ(scribble->events.size(), 4u);

  // In move mode the marker keeps its presses.
  marker->setCanMove(true);
  dragMarker({40, 50}, {{5, 0}});
  EXPECT_EQ(scribble->events.size(), 4u);
}

TEST_F(PluginMarker, EntryAndExitReachTheScribbleViewWhoseCursorTheMarkerShows) {
  QEnterEvent enter(QPointF(40, 50), marker->mapTo(&host, QPointF(40, 50)), marker->mapToGlobal(QPointF(40, 50)));
  QApplication::sendEvent(marker, &enter);
  EXPECT_EQ(marker->cursor().shape(), Qt::CrossCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(marker, &leave);
  EXPECT_EQ(marker->cursor().shape(), Qt::ArrowCursor);
  ASSERT_EQ(scribble->events.size(), 2u);
  EXPECT_EQ(scribble->events[0].type, QEvent::Enter);
  EXPECT_EQ(scribble->events[0].position, QPointF(40, 50));
  EXPECT_EQ(scribble->events[1].type, QEvent::Leave);
}

TEST_F(PluginMarker, HandlesFollowTheRectangleAfterAChange) {
  // Qt holds back a hidden widget's resize events.
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, test::kHangMs));
  marker->setRectangleRect({20, 30, 100, 80});
  // Y-up corners of the handles less 30 from the marker's height of 300.
  const std::pair<int, QPoint> expected[] = {
      {401, {10, 180}}, {402, {10, 250}}, {403, {100, 180}}, {404, {100, 250}}};
  for (const auto& [tag, at] : expected) {
    SCOPED_TRACE(tag);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marker->handle(tag)->pos() == at; }, test::kHangMs));
    EXPECT_EQ(marker->handle(tag)->size(), QSize(30, 30));
  }
  // Fixed to the bottom edge: a taller marker moves them down in Qt's coordinates.
  marker->resize(400, 400);
  EXPECT_EQ(marker->handle(402)->pos(), QPoint(10, 350));
  EXPECT_EQ(marker->handle(401)->pos(), QPoint(10, 280));
}

TEST_F(PluginMarker, OutlineIsBlueOutsideAndWhiteOnTheEdgeOnScreen) {
  host.move(40, 40);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, test::kHangMs));
  host.raise();
  marker->setRectangleRect({50, 50, 200, 150});
  // Probes in marker coordinates (Qt): the left edge at x 50, the top edge at y 300 - 200 = 100.
  struct Probe {
    const char* name;
    QPoint at;
    QColor colour;
  };
  const Probe probes[] = {
      {"3 outside the left edge", {47, 175}, QColor(59, 154, 253)},
      {"on the left edge", {50, 175}, Qt::white},
      {"3 outside the top edge", {150, 97}, QColor(59, 154, 253)},
      {"on the top edge", {150, 100}, Qt::white},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    const QPoint inWindow = marker->mapTo(&host, probe.at);
    QColor seen;
    const bool matched = QTest::qWaitFor(
        [&] {
          // The window's own rendering: another test's window on the shared display cannot
          // cover the probe.
          const QImage shot = host.grab().toImage();
          seen = shot.pixelColor(inWindow * shot.devicePixelRatio());
          return std::abs(seen.red() - probe.colour.red()) <= 3 &&
                 std::abs(seen.green() - probe.colour.green()) <= 3 &&
                 std::abs(seen.blue() - probe.colour.blue()) <= 3;
        },
        test::kHangMs);
    EXPECT_TRUE(matched) << seen.name().toStdString();
  }
}

}  // namespace
