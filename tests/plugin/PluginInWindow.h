#pragma once
// Waiting, in a test of the real program's window, for the focus plug-in to take input.

#include <QTest>

#include "CIEAGLView.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"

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
