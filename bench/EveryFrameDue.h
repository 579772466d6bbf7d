#pragma once
// The painting view's loop draws a frame only when it would show something new. A benchmark of
// drawn frames, or one that stands in for a loop drawing every tick, keeps a frame due at every
// tick with an action that never ends and changes nothing.

#include "DelayTime.h"
#include "DocumentGlScope.h"
#include "MainView.h"
#include "RepeatForever.h"

namespace bench {

inline void keepEveryFrameDue(MainView* mainView) {
  DocumentGlScope scope;
  mainView->runAction(scene::RepeatForever::create(scene::DelayTime::create(1)));
}

}  // namespace bench
