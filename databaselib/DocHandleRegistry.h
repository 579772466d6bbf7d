#pragma once
// The live facade handles. A cell names its kind and the canvas it owns; the set of live cells is
// kept under a mutex so a null, stale or foreign pointer is refused instead of followed.

#include <mutex>
#include <unordered_set>

#include "docapi.h"

class CPaintCanvas;

enum class DocHandleKind { Canvas = 1, Playback = 2 };

struct DocHandle {
  DocHandleKind kind;
  CPaintCanvas* canvas;
};

class CDocHandleRegistry {
 public:
  static CDocHandleRegistry& Instance();

  DocHandle* Add(DocHandleKind kind, CPaintCanvas* canvas);
  // The canvas of a live cell of an accepted kind; null otherwise.
  CPaintCanvas* Find(const DocHandle* handle, bool acceptCanvas, bool acceptPlayback) const;
  // Takes the cell out of the set; true when it was live and of the kind.
  bool Remove(DocHandle* handle, DocHandleKind kind);

 private:
  mutable std::mutex m_mutex;
  std::unordered_set<const DocHandle*> m_live;
};
