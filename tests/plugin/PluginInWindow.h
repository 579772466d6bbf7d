#pragma once
// Waiting, in a test of the real program's window, for the focus plug-in to take input.

#include <gtest/gtest.h>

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
