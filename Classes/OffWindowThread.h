#pragma once
// Work that waits on something outside the program (the decoder helper, which may be slow or
// stalled) runs on a thread of its own while the window's event loop goes on turning: the window
// draws, its timers and queued calls run, and user input is held until the work has ended, so that
// no command begins beside it. Main thread only, and outside every DocumentGlScope: the loop draws
// the document. Returns once the work has ended; an exception of the work is thrown here.

#include <functional>

void runOffWindowThread(const std::function<void()>& work);
