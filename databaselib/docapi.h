#pragma once
// The painting document library's public types shared with its host.

#ifdef __cplusplus
extern "C" {
#endif

// The host's notification function: (code, value). The library ignores the result. (1, 0) and
// (2, 2) come on the drawing thread, (0, 2) and (0, 100) on a layer's loader thread; it must
// return promptly and must not call back into the document from a loader thread.
typedef int (*DOC_CALLBACK)(int code, int value);

#ifdef __cplusplus
}
#endif
