#pragma once
// The live facade handles. A cell names its kind and the canvas it owns; the set of live cells is
// kept under a mutex so a null, stale or foreign pointer is refused instead of followed.

#include <mutex>
#include <unordered_set>

#include "docapi.h"

class CPaintCanvas;
class CPlayBackPaintCanvas;

enum class DocHandleKind { Canvas = 1, Playback = 2 };

struct DocHandle {
  DocHandleKind kind;
  // The canvas the canvas functions act on: the document, or the playback canvas's canvas part.
  CPaintCanvas* canvas;
  // The owner of a playback cell; null in a document cell.
  CPlayBackPaintCanvas* playback = nullptr;
};

class CDocHandleRegistry {
 public:
  static CDocHandleRegistry& Instance();

  DocHandle* Add(CPaintCanvas* canvas);
  DocHandle* Add(CPlayBackPaintCanvas* playback);
  // The canvas of a live cell of an accepted kind; null otherwise.
  CPaintCanvas* Find(const DocHandle* handle, bool acceptCanvas, bool acceptPlayback) const;
  // The playback canvas of a live playback cell; null otherwise.
  CPlayBackPaintCanvas* FindPlayback(const DocHandle* handle) const;
  // Takes a live cell of the kind out of the set first, so no later call reaches the canvas
  // being destroyed, then destroys its canvas and frees it. False for any other pointer.
  bool Destroy(DocHandle* handle, DocHandleKind kind);

 private:
  DocHandle* Insert(DocHandle cell);

  mutable std::mutex m_mutex;
  std::unordered_set<const DocHandle*> m_live;
};
