// The painting view's input on the real view of the launched program: the left button and the pen
// as scene touches with the pressure posted first, right drags and the wheel on the scene bus, the
// drop, and events that a child widget over the view ignores (a right drag through one pans).

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "CIEAGLView.h"
#include "Dictionary.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "Float.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "Set.h"
#include "TimeLimits.h"
#include "Touch.h"
#include "TouchDelegate.h"
#include "docapi.h"

namespace {

constexpr int kViewHeight = 600;

// What reached the scene, in order: touches at the dispatcher (window points, y up) and posts.
struct Entry {
  std::string what;  // "began", "moved", "ended", or a notification name
  int id = 0;
  scene::Point location;  // touches: window point
  scene::Point view;      // right-button touches: view point
  float value = 0;        // pressure
};

class SceneRecorder : public scene::TouchDelegate {
 public:
  SceneRecorder() {
    // First in line and swallowing: what the dispatcher hands out comes here and goes no further.
    scene::Director::shared().touchDispatcher().addTargetedDelegate(this, INT_MIN, true);
    scene::NotificationCenter& bus = scene::NotificationCenter::shared();
    bus.addObserver(this, &SceneRecorder::onPressure, "notificationTabletPressure");
    bus.addObserver(this, &SceneRecorder::onRightDown, "notificationRightMouseDown");
    bus.addObserver(this, &SceneRecorder::onRightMove, "notificationRightMouseMove");
    bus.addObserver(this, &SceneRecorder::onRightUp, "notificationRightMouseUp");
    bus.addObserver(this, &SceneRecorder::onWheel, "notificationScrollWheel");
  }
  ~SceneRecorder() override {
    scene::Director::shared().touchDispatcher().removeDelegate(this);
    scene::NotificationCenter::shared().removeAllObservers(this);
  }

  bool touchBegan(scene::Touch* t) override { return touch("began", t), true; }
  void touchMoved(scene::Touch* t) override { touch("moved", t); }
  void touchEnded(scene::Touch* t) override { touch("ended", t); }
  void touchCancelled(scene::Touch* t) override { touch("cancelled", t); }

  std::vector<Entry> log;
  std::vector<scene::Dictionary*> wheels;  // valid until the next frame drains the pool

 private:
  void touch(const char* what, scene::Touch* t) { log.push_back({what, t->id(), t->location(), {}, 0}); }
  void onPressure(scene::Ref* o) {
    auto* f = dynamic_cast<scene::Float*>(o);
    log.push_back({"notificationTabletPressure", 0, {}, {}, f ? f->value() : -1});
  }
  void right(const char* name, scene::Ref* o) {
    auto* set = dynamic_cast<scene::Set*>(o);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->count(), 1u);
    auto* t = dynamic_cast<scene::Touch*>(set->anyObject());
    ASSERT_TRUE(t);
    log.push_back({name, t->id(), t->location(), t->locationInView(), 0});
  }
  void onRightDown(scene::Ref* o) { right("notificationRightMouseDown", o); }
  void onRightMove(scene::Ref* o) { right("notificationRightMouseMove", o); }
  void onRightUp(scene::Ref* o) { right("notificationRightMouseUp", o); }
  void onWheel(scene::Ref* o) {
    log.push_back({"notificationScrollWheel", 0, {}, {}, 0});
    wheels.push_back(dynamic_cast<scene::Dictionary*>(o));
  }
};

std::vector<std::string> whats(const std::vector<Entry>& log) {
  std::vector<std::string> out;
  for (const Entry& e : log) out.push_back(e.what);
  return out;
}

// The pen as Qt describes one.
const QPointingDevice* pen() {
  static QPointingDevice device("test pen", 4711, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                                QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  return &device;
}

void sendProximity(QEvent::Type type) {
  QTabletEvent event(type, pen(), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                     Qt::NoButton);
  QApplication::sendEvent(qApp, &event);
}

// Whether the view took it.
bool sendTablet(QWidget* to, QEvent::Type type, QPointF at, qreal pressure) {
  const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
  QTabletEvent event(type, pen(), at, to->mapToGlobal(at), pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button, buttons);
  event.setAccepted(false);
  QApplication::sendEvent(to, &event);
  return event.isAccepted();
}

// Spontaneous, as from the window system: Qt passes only those on to the parent (and sendEvent
// would clear the flag).
void sendWheel(QWidget* to, QPointF at, QPoint angleDelta) {
  QWheelEvent event(at, to->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(to, &event);
}

// The mouse through the window system, as a user's: the widget under the point gets it first.
void mouse(QWidget* view, const char* what, Qt::MouseButton button, QPoint at) {
  QWindow* window = view->window()->windowHandle();
  const QPoint p = view->mapTo(view->window(), at);
  if (std::string_view(what) == "press") QTest::mousePress(window, button, {}, p);
  if (std::string_view(what) == "move") QTest::mouseMove(window, p);
  if (std::string_view(what) == "release") QTest::mouseRelease(window, button, {}, p);
}
void press(QWidget* view, Qt::MouseButton button, QPoint at) { mouse(view, "press", button, at); }
void move(QWidget* view, QPoint at) { mouse(view, "move", Qt::NoButton, at); }
void release(QWidget* view, Qt::MouseButton button, QPoint at) { mouse(view, "release", button, at); }

// The window system's own pointer and keys are kept from the program while a test runs: other
// programs on the same display move its one pointer over this window at any time (a warp made
// to test them), and a motion Qt took from it would end up among the events counted here (Qt
// makes a move of its own to the next press or release that comes at another point). The tests'
// events reach Qt past the window system and still arrive.
class DisplayInputShut : public QAbstractNativeEventFilter {
 public:
  DisplayInputShut() { qApp->installNativeEventFilter(this); }
  ~DisplayInputShut() override { qApp->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE:
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE:
      case XCB_MOTION_NOTIFY:
      case XCB_ENTER_NOTIFY:
      case XCB_LEAVE_NOTIFY:
      case XCB_GE_GENERIC:  // the input extension's: pointer, keys, touch and pen
        return true;
      default:
        return false;
    }
  }
};

class PaintingViewInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = shell.view();
    QMainWindow* window = shell.window();
    window->setFixedSize(window->width(), window->height() + kViewHeight - view->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() == kViewHeight; }, test::kHangMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return scene::Director::shared().winSize().height == kViewHeight; }, test::kHangMs));
    recorder = std::make_unique<SceneRecorder>();
  }
  void TearDown() override {
    recorder.reset();
    if (view) view->setEnteringProximity(false);
  }

  DisplayInputShut displayInputShut;
  test::LaunchedShell shell;
  CIEAGLView* view = nullptr;
  std::unique_ptr<SceneRecorder> recorder;
};

TEST_F(PaintingViewInput, LeftPressIsATouchFromTheBottomWithOneIdUntilRelease) {
  press(view, Qt::LeftButton, QPoint(100, 550));
  move(view, QPoint(120, 540));
  release(view, Qt::LeftButton, QPoint(120, 540));
  press(view, Qt::LeftButton, QPoint(10, 20));
  release(view, Qt::LeftButton, QPoint(10, 20));

  const auto& log = recorder->log;
  ASSERT_EQ(whats(log), (std::vector<std::string>{"began", "moved", "ended", "began", "ended"}));
  EXPECT_EQ(log[0].location, (scene::Point{100, 50}));
  EXPECT_EQ(log[1].location, (scene::Point{120, 60}));
  EXPECT_EQ(log[2].location, (scene::Point{120, 60}));
  EXPECT_EQ(log[1].id, log[0].id);
  EXPECT_EQ(log[2].id, log[0].id);
  EXPECT_NE(log[3].id, log[0].id);
  EXPECT_EQ(log[4].location, (scene::Point{10, 580}));
}

TEST_F(PaintingViewInput, LeftPressReachesTheDocumentViewWhichHidesThePopUpPanels) {
  struct Counter {
    int hides = 0;
    void onHide(scene::Ref*) { ++hides; }
  } counter;
  scene::NotificationCenter::shared().addObserver(&counter, &Counter::onHide, "notificationPopUpPanelDisappear");
  recorder.reset();
  press(view, Qt::LeftButton, QPoint(100, 550));
  move(view, QPoint(110, 550));
  release(view, Qt::LeftButton, QPoint(110, 550));
  scene::NotificationCenter::shared().removeAllObservers(&counter);
  EXPECT_EQ(counter.hides, 1);
  EXPECT_EQ(shell.mainView()->drawView()->getState(), 3);
}

TEST_F(PaintingViewInput, PressWhoseReleaseWasLostIsCancelledByTheNext) {
  // Sent straight to the view: the window system would have made up the missing release.
  const auto send = [&](QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  };
  send(QEvent::MouseButtonPress, {100, 550});
  send(QEvent::MouseMove, {120, 540});
  send(QEvent::MouseButtonPress, {10, 20});
  send(QEvent::MouseButtonRelease, {10, 20});
  const auto& log = recorder->log;
  ASSERT_EQ(whats(log), (std::vector<std::string>{"began", "moved", "cancelled", "began", "ended"}));
  EXPECT_EQ(log[2].id, log[0].id);
  EXPECT_EQ(log[2].location, (scene::Point{120, 60}));
  EXPECT_NE(log[3].id, log[0].id);
  EXPECT_EQ(log[4].id, log[3].id);
}

TEST_F(PaintingViewInput, OtherButtonsAreIgnored) {
  press(view, Qt::MiddleButton, QPoint(100, 100));
  release(view, Qt::MiddleButton, QPoint(100, 100));
  EXPECT_TRUE(recorder->log.empty());
}

TEST_F(PaintingViewInput, PenNearPostsItsPressureBeforeEachTouch) {
  sendProximity(QEvent::TabletEnterProximity);
  ASSERT_TRUE(view->isEnteringProximity());
  EXPECT_TRUE(sendTablet(view, QEvent::TabletPress, {100, 550}, 0.3));
  EXPECT_TRUE(sendTablet(view, QEvent::TabletMove, {110, 550}, 0.6));
  EXPECT_TRUE(sendTablet(view, QEvent::TabletRelease, {120, 550}, 0.1));
  // The mouse carries full pressure while pressed and none on release.
  press(view, Qt::LeftButton, QPoint(50, 50));
  release(view, Qt::LeftButton, QPoint(50, 50));

  const auto& log = recorder->log;
  const std::string p = "notificationTabletPressure";
  ASSERT_EQ(whats(log), (std::vector<std::string>{p, "began", p, "moved", p, "ended", p, "began", p, "ended"}));
  const float pressures[] = {0.3f, 0.6f, 0.1f, 1.0f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(log[2 * i].value, pressures[i]) << "pressure " << i;
  EXPECT_EQ(log[1].location, (scene::Point{100, 50}));
  EXPECT_EQ(log[3].id, log[1].id);
  EXPECT_EQ(log[5].id, log[1].id);
  EXPECT_EQ(log[5].location, (scene::Point{120, 50}));
}

TEST_F(PaintingViewInput, PenAwayPostsNoPressureButStillTouches) {
  sendProximity(QEvent::TabletEnterProximity);
  sendProximity(QEvent::TabletLeaveProximity);
  EXPECT_FALSE(view->isEnteringProximity());
  EXPECT_TRUE(sendTablet(view, QEvent::TabletPress, {100, 550}, 0.3));
  EXPECT_TRUE(sendTablet(view, QEvent::TabletRelease, {100, 550}, 0.0));
  press(view, Qt::LeftButton, QPoint(50, 50));
  release(view, Qt::LeftButton, QPoint(50, 50));
  EXPECT_EQ(whats(recorder->log), (std::vector<std::string>{"began", "ended", "began", "ended"}));
}

TEST_F(PaintingViewInput, PenHoveringMakesNoTouch) {
  sendProximity(QEvent::TabletEnterProximity);
  EXPECT_FALSE(sendTablet(view, QEvent::TabletMove, {100, 550}, 0.0));
  EXPECT_TRUE(recorder->log.empty());
}

TEST_F(PaintingViewInput, RightDragIsPostedAndNeverDispatched) {
  press(view, Qt::RightButton, QPoint(500, 300));
  move(view, QPoint(550, 310));
  move(view, QPoint(600, 320));
  release(view, Qt::RightButton, QPoint(600, 320));
  press(view, Qt::RightButton, QPoint(1, 2));

  const auto& log = recorder->log;
  ASSERT_EQ(whats(log),
            (std::vector<std::string>{"notificationRightMouseDown", "notificationRightMouseMove",
                                      "notificationRightMouseMove", "notificationRightMouseUp",
                                      "notificationRightMouseDown"}));
  const scene::Point views[] = {{500, 300}, {550, 310}, {600, 320}, {600, 320}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(log[i].view, views[i]) << i;
    EXPECT_EQ(log[i].location, (scene::Point{views[i].x, kViewHeight - views[i].y})) << i;
    EXPECT_EQ(log[i].id, log[0].id) << i;
  }
  EXPECT_NE(log[4].id, log[0].id);
  release(view, Qt::RightButton, QPoint(1, 2));
}

TEST_F(PaintingViewInput, WheelNotchPostsPositionFromTheBottomAndDeltasInNotches) {
  sendWheel(view, {100, 550}, {-240, 120});
  ASSERT_EQ(recorder->wheels.size(), 1u);
  scene::Dictionary* info = recorder->wheels[0];
  ASSERT_TRUE(info);
  const std::pair<const char*, float> expected[] = {
      {"MousePositionX", 100}, {"MousePositionY", 50}, {"WheelDeltaX", -2}, {"WheelDeltaY", 1}};
  for (const auto& [key, value] : expected) {
    auto* f = info->get<scene::Float>(key);
    ASSERT_TRUE(f) << key;
    EXPECT_FLOAT_EQ(f->value(), value) << key;
  }
}

// Drops reach the real controller's open-file answer; a refusal shows its alert with the path.
class PaintingViewInputDrop : public PaintingViewInput {
 protected:
  void SetUp() override {
    PaintingViewInput::SetUp();
    ASSERT_TRUE(files.isValid());
    folder = files.path();
  }

  static QMimeData* urls(const QStringList& items) {
    auto* data = new QMimeData;
    QList<QUrl> list;
    for (const QString& item : items) list += item.startsWith('/') ? QUrl::fromLocalFile(item) : QUrl(item);
    data->setUrls(list);
    return data;
  }
  // Whether the view took the drop; the drag enters first, as a real one does.
  bool drop(QMimeData* data) {
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent event(QPointF(100, 100), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
    delete data;
    return event.isAccepted() && event.dropAction() == Qt::CopyAction;
  }
  // The path the controller's alert names, "" when none is shown; the alert is closed.
  QString alertPath() {
    QMessageBox* alert = shell.controller().documentAlert();
    if (!alert || !alert->isVisible()) return QString();
    const QString path = alert->informativeText();
    alert->close();
    (void)QTest::qWaitFor([&] { return !shell.controller().documentAlert(); }, test::kHangMs);
    return path;
  }
  int layerCount() {
    DocumentGlScope scope;
    return Doc_Layer_GetCount(shell.mainView()->drawView()->canvas());
  }

  QTemporaryDir files;
  QString folder;
};

TEST_F(PaintingViewInputDrop, DragWithUrlsIsOfferedACopy) {
  std::unique_ptr<QMimeData> files(urls({"/tmp/a.png"}));
  QDragEnterEvent withUrls(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, files.get(), Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &withUrls);
  EXPECT_TRUE(withUrls.isAccepted());
  EXPECT_EQ(withUrls.dropAction(), Qt::CopyAction);

  QMimeData text;
  text.setText("just words");
  QDragEnterEvent withText(QPoint(10, 10), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &withText);
  EXPECT_FALSE(withText.isAccepted());
}

TEST_F(PaintingViewInputDrop, OneLocalFileGoesToTheControllerOthersAreTakenAndIgnored) {
  const QString picture = folder + "/picture.png";
  QImage image(8, 4, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture, "PNG"));
  const QString missing = folder + "/missing.png";
  ASSERT_GT(layerCount(), 0);
  const int layers = layerCount();

  EXPECT_TRUE(drop(urls({picture})));
  EXPECT_EQ(alertPath(), "");
  EXPECT_EQ(layerCount(), layers + 1);

  EXPECT_FALSE(drop(urls({missing})));
  EXPECT_EQ(alertPath(), missing);

  // Not exactly one local file: taken, nothing done. A remote address is no file name.
  EXPECT_TRUE(drop(urls({picture, picture})));
  EXPECT_TRUE(drop(urls({"https://example.org/c.png"})));
  EXPECT_EQ(alertPath(), "");
  EXPECT_EQ(layerCount(), layers + 1);
  // One local file beside a remote one is that file.
  EXPECT_FALSE(drop(urls({"https://example.org/c.png", missing})));
  EXPECT_EQ(alertPath(), missing);
}

// A child over the whole view that takes left presses and ignores everything else, as the plug-in's
// overlay does for its own controls.
class LeftTaker : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return e->ignore();
    ++presses;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) e->ignore();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) e->ignore();
  }
};

TEST_F(PaintingViewInput, ChildTakesLeftPressesAndPassesTheRestOn) {
  // Set off from the view's corner, so that a position passed on unmapped shows.
  const QPoint offset(50, 40);
  auto* child = new LeftTaker(view);
  child->setGeometry(QRect(offset, view->size()));
  child->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(child, test::kHangMs));

  press(view, Qt::LeftButton, QPoint(100, 550));
  release(view, Qt::LeftButton, QPoint(100, 550));
  EXPECT_EQ(child->presses, 1);
  // The pen over the child is left to the mouse event Qt makes of it, which the child sees first.
  sendProximity(QEvent::TabletEnterProximity);
  EXPECT_FALSE(sendTablet(child, QEvent::TabletPress, QPointF(100, 550) - offset, 0.4));
  EXPECT_FALSE(sendTablet(child, QEvent::TabletRelease, QPointF(100, 550) - offset, 0.0));
  sendProximity(QEvent::TabletLeaveProximity);
  EXPECT_TRUE(recorder->log.empty());

  // The right drag pans the document's view by the whole distance from its start.
  CANVAS_HANDLE canvas = shell.mainView()->drawView()->canvas();
  ASSERT_TRUE(canvas);
  const auto viewRect = [&] {
    DocumentGlScope scope;
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetViewRect(canvas, &x, &y, &w, &h);
    return QRect(x, y, w, h);
  };
  ASSERT_EQ(viewRect(), QRect(-1024, -1024, 2048, 2048));
  press(view, Qt::RightButton, QPoint(500, 300));
  move(view, QPoint(550, 300));
  EXPECT_EQ(viewRect().topLeft(), QPoint(-1074, -1024));
  move(view, QPoint(600, 300));
  EXPECT_EQ(viewRect().topLeft(), QPoint(-1124, -1024));
  release(view, Qt::RightButton, QPoint(600, 300));
  EXPECT_EQ(viewRect().topLeft(), QPoint(-1124, -1024));
  press(view, Qt::RightButton, QPoint(600, 300));
  move(view, QPoint(600, 250));
  release(view, Qt::RightButton, QPoint(600, 250));
  EXPECT_EQ(viewRect().topLeft(), QPoint(-1124, -974));
  ASSERT_EQ(recorder->log.size(), 7u);
  // Positions arrive in the view's own points.
  EXPECT_EQ(recorder->log[1].what, "notificationRightMouseMove");
  EXPECT_EQ(recorder->log[1].view, (scene::Point{550, 300}));

  sendWheel(child, QPointF(100, 550) - offset, {0, 120});
  ASSERT_EQ(recorder->wheels.size(), 1u);
  EXPECT_FLOAT_EQ(recorder->wheels[0]->get<scene::Float>("MousePositionY")->value(), 50);
  delete child;
}

}  // namespace
