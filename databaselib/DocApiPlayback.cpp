// The facade's playback functions. They take only playback handles; the six canvas functions
// that also accept one reach its canvas part through the cell.

#include "DocApiCall.h"
#include "PlayBackPaintCanvas.h"
#include "docapi.h"

using namespace docapi;

namespace {

// FindPlayback yields null for a null, destroyed or canvas handle, and On is given that pointer
// along with the fail value.
template <class R, class Body>
R Play(const char* function, PLAYBACK_HANDLE handle, R fail, Body&& body) {
  return On(function, CDocHandleRegistry::Instance().FindPlayback(handle), fail, body);
}

// Shared by both create functions, which differ only in the rectangle. Guard receives nullptr as
// its fail value.
PLAYBACK_HANDLE CreatePlayback(const char* function, const char* scratchPath,
                               const char* sourcePath, DOC_CALLBACK callback, int x, int y, int w,
                               int h) {
  return Guard<PLAYBACK_HANDLE>(function, nullptr, [&]() -> PLAYBACK_HANDLE {
    auto* playback =
        new CPlayBackPaintCanvas(Str(scratchPath), Str(sourcePath), x, y, w, h, callback);
    // A replay with no source to read or no scratch to write must not pass for a working one.
    if (!playback->IsOpen()) {
      // No cell owns the playback canvas yet, so it is freed here. After Add, only the registry's
      // Destroy frees it.
      delete playback;
      Report(function, "document file cannot be opened");
      return nullptr;
    }
    // The handle returned is the cell's address, which later calls check against the live set.
    return CDocHandleRegistry::Instance().Add(playback);
  });
}

}  // namespace

extern "C" {

PLAYBACK_HANDLE Doc_Play_Create(const char* scratchPath, const char* sourcePath,
                                DOC_CALLBACK callback) {
  // The default rectangle is 1024 by 1024, starting at -512 on each axis, so it is centred on the
  // origin.
  return CreatePlayback("Doc_Play_Create", scratchPath, sourcePath, callback, -512, -512, 1024,
                        1024);
}

PLAYBACK_HANDLE Doc_Play_CreateWithRect(const char* scratchPath, const char* sourcePath,
                                        DOC_CALLBACK callback, int x, int y, int w, int h) {
  return CreatePlayback("Doc_Play_CreateWithRect", scratchPath, sourcePath, callback, x, y, w, h);
}

int Doc_Play_Seek(PLAYBACK_HANDLE h, int eventIndex) {
  return Play("Doc_Play_Seek", h, -1,
              [&](CPlayBackPaintCanvas& p) { return p.Play_Seek(eventIndex); });
}

int Doc_Play_Step(PLAYBACK_HANDLE h, unsigned char pointByPoint) {
  return Play("Doc_Play_Step", h, -1,
              [&](CPlayBackPaintCanvas& p) { return p.Play_Step(pointByPoint); });
}

int Doc_Play_GetMaxStroke(PLAYBACK_HANDLE h) {
  return Play("Doc_Play_GetMaxStroke", h, -1,
              [](CPlayBackPaintCanvas& p) { return p.Play_GetMaxStroke(); });
}

int Doc_Play_GetEventCount(PLAYBACK_HANDLE h) {
  return Play("Doc_Play_GetEventCount", h, -1,
              [](CPlayBackPaintCanvas& p) { return p.Play_GetEventCount(); });
}

int Doc_Play_Reset(PLAYBACK_HANDLE h) {
  return Play("Doc_Play_Reset", h, -1, [](CPlayBackPaintCanvas& p) { return p.Play_Reset(); });
}

PLAYBACK_HANDLE Doc_Play_GetState(PLAYBACK_HANDLE h, void* ignored, int* x, int* y, int* w,
                                  int* hgt, char* brushEntry, float* values) {
  // R is given explicitly because deducing it from nullptr would make it std::nullptr_t, to which
  // the lambda's h cannot convert.
  return Play<PLAYBACK_HANDLE>("Doc_Play_GetState", h, nullptr, [&](CPlayBackPaintCanvas& p) {
    // The playback canvas writes every output; null ones go to scratch.
    int sx = 0, sy = 0, sw = 0, sh = 0;
    char entry[DOC_STRING_MAX];
    float settings[5];
    p.Play_GetState(ignored, Out(x, sx), Out(y, sy), Out(w, sw), Out(hgt, sh),
                    brushEntry ? brushEntry : entry, values ? values : settings);
    // On success the caller's own handle comes back, so nullptr alone marks failure.
    return h;
  });
}

void Doc_Play_Destroy(PLAYBACK_HANDLE h) {
  // The Playback kind makes the registry refuse a document handle here. The refusal is reported
  // and the handle is left alive.
  if (!CDocHandleRegistry::Instance().Destroy(h, DocHandleKind::Playback))
    Report("Doc_Play_Destroy", "bad handle");
}

// Both arguments are ignored, and every call returns 0.
int Doc_Play_Reserved(PLAYBACK_HANDLE, int) { return 0; }

}  // extern "C"
