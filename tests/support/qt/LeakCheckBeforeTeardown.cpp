// Linked into the AddressSanitizer programs that run a QApplication (the Qt suites and the
// program itself; see the top CMakeLists.txt). LeakSanitizer's own check runs at exit, after the
// application has closed its display and the GL driver loaded for it is gone: what the driver
// held then shows frames of no module, which no suppression can name or tell apart from ours.
// So the check runs once, earlier, while the application object goes away but its display and
// driver are still there; every allocation of ours is checked as before.

#include <QCoreApplication>
#include <sanitizer/lsan_interface.h>

namespace {

void checkLeaksNow() { __lsan_do_leak_check(); }

// Each new application object runs this; its post routines run from its destructor.
void checkLeaksAtTeardown() { qAddPostRoutine(checkLeaksNow); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(checkLeaksAtTeardown)
