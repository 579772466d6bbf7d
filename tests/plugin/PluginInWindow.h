#pragma once
// Waiting, in a test of the real program's window, for the focus plug-in to take input.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPoint>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <memory>

#include "CIEAGLView.h"
#include "DocumentGlScope.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "ScribbleView.h"
#include "StartTamlivo.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"
#include "docapi.h"

// The plug-in's main view once it is shown with its menu entries and its scribble view listens
// for the import's trimap; null when that does not come.
inline ImageMattingView* waitForPluginInWindow(test::LaunchedShell& shell) {
  ImageMattingView* main = nullptr;
  const bool shown = QTest::qWaitFor([&] {
    main = shell.view()->findChild<ImageMattingView*>();
    return main && main->isVisible() && !main->menuActions().isEmpty() && main->scribbleView();
  }, test::kHangMs);
  const bool listening = shown && QTest::qWaitFor(
      [] { return WindowNotificationCenter::shared().hasObservers("changeTrimap"); }, test::kHangMs);
  return listening ? main : nullptr;
}

// The scribble view's position over photo pixel (px, py).
inline QPoint scribblePointOverPhoto(const ImageMattingView& main, double px, double py) {
  const ScribbleView* view = main.scribbleView();
  int x = 0, y = 0, w = 0, h = 0;
  {
    DocumentGlScope scope;
    Doc_GetBoundRect(static_cast<CANVAS_HANDLE>(main.skContext()), view->engine().photo().imageLayerID, &x, &y, &w,
                     &h);
  }
  const FocusPoint window = view->engine().convertCanvasViewToNSViewPoint({x + px + 0.5, y + py + 0.5});
  const QPoint inContent(int(std::floor(window.x)), int(std::floor(main.height() - window.y)));
  return view->mapFrom(&main, inContent);
}

// The first widget of type T the application has, shown or not; null when there is none.
template <typename T>
T* findWidget() {
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* found = qobject_cast<T*>(widget)) return found;
  return nullptr;
}

// The plug-in's menu entry with this text; null when it has none.
inline QAction* pluginAction(const ImageMattingView& main, const QString& text) {
  for (QAction* action : main.menuActions())
    if (action->text() == text) return action;
  return nullptr;
}

// Triggers "Open..." and gives the dialog it shows; null when it does not come.
inline QFileDialog* showOpenDialog(const ImageMattingView& main) {
  QAction* open = pluginAction(main, "Open...");
  if (!open) return nullptr;
  open->trigger();
  QFileDialog* dialog = nullptr;
  const bool shown =
      QTest::qWaitFor([&] { return (dialog = findWidget<QFileDialog>()) && dialog->isVisible(); }, test::kHangMs);
  return shown ? dialog : nullptr;
}

// Drops the data on the plug-in's tool column as a drag from another program does.
inline void dropOnToolColumn(const ImageMattingView& main, const QMimeData& data) {
  QWidget* column = main.toolColumn();
  const QPointF at(10, column->height() - 10);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(column, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(column, &drop);
}

// A table test of the real program's window with the plug-in shown and taking input.
template <typename Row>
class PluginInWindowTest : public testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    setTamlivoIdentity();
    // The tutorial would take the input away.
    QSettings().setValue("hideHelpWindow", true);
  }

  void SetUp() override {
    shell = std::make_unique<test::LaunchedShell>(QStringList{}, ImageMatting_GetModule);
    ASSERT_TRUE(shell->launched());
    main = waitForPluginInWindow(*shell);
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override { shell.reset(); }

  std::unique_ptr<test::LaunchedShell> shell;
  ImageMattingView* main = nullptr;
};
