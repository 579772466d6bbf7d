#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its event loops, so that windows, GL
// objects, the document and the single-instance lock go in order, at any point once the
// application object exists. The handler only writes a byte to a socket pair; the main thread
// reads it in whichever event loop turns. Before the main loop runs, where QCoreApplication::quit
// does nothing, an alert of the start is ended as if dismissed and the start shows no other; the
// main loop quits as soon as it runs. A hangup ignored when the program started (nohup) stays
// ignored. Main thread only.

#include <QApplication>

namespace TerminationSignals {

// Catches the signals; once, right after the application object is made.
void install(QApplication& app);
// Whether one of them has arrived: the start then shows no alert.
bool arrived();
// The application's main loop; ended at once, in order, when a signal came during the start.
int runMainLoop(QApplication& app);

}  // namespace TerminationSignals
