// Linked into the AddressSanitizer programs that meet a suppressed leak of a system library
// (scripts/lsan.supp): those libraries have no frame pointers, so only the slow unwinder reaches
// the function a suppression names. The environment's ASAN_OPTIONS still override this.

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
