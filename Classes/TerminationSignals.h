#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its event loops, so that windows, GL
// objects, the document and the single-instance lock go in order, at any point once the
// application object exists. The handler only writes a byte to a socket pair; the main thread
// reads it in whichever event loop turns. In the main loop the application quits; before it,
// where QCoreApplication::quit does nothing, the start's alert is ended as if dismissed, which
// ends the start. A hangup ignored when the program started (nohup) stays ignored. Main thread
// only.

#include <QApplication>

namespace TerminationSignals {

// Catches the signals; once, right after the application object is made.
void install(QApplication& app);
// The application's main loop, which a signal now quits.
int runMainLoop(QApplication& app);

}  // namespace TerminationSignals
