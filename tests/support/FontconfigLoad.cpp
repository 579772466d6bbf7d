// Linked into every AddressSanitizer program that may reach fontconfig (see the top
// CMakeLists.txt). fontconfig's own configuration load loses a pattern it parsed (288 bytes) and
// keeps it for the process's life. Its frames have no frame pointers and no symbols, so the fast
// unwinder cannot tell that leak from one of ours that passes through fontconfig, and the slow
// unwinder deadlocks in libgcc's when a program throws. So the configuration is loaded here first,
// with leak checking paused for that one call only: every later fontconfig call, ours or Qt's,
// finds it loaded and stays checked (a forgotten FcPatternDestroy is reported).

#include <fontconfig/fontconfig.h>
#include <sanitizer/lsan_interface.h>

namespace {

struct FontconfigLoad {
  FontconfigLoad() {
    __lsan::ScopedDisabler unchecked;
    FcInit();
  }
};

const FontconfigLoad load;

}  // namespace
