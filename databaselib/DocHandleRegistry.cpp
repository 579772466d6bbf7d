/*
 * Hands out each facade handle as the address of a heap-allocated DocHandle cell, kept in a
 * mutex-guarded set of live cells. Add wraps a canvas or a playback canvas in a new cell. Find and
 * FindPlayback read a cell only after finding its pointer in the set and checking its kind.
 * Destroy takes the cell out of the set before deleting what it owns and the cell itself.
 */
#include "DocHandleRegistry.h"

#include "PlayBackPaintCanvas.h"

CDocHandleRegistry& CDocHandleRegistry::Instance() {
  // A function-local static, so the one registry is built on first use and its construction is
  // thread-safe.
  static CDocHandleRegistry registry;
  return registry;
}

DocHandle* CDocHandleRegistry::Insert(DocHandle cell) {
  // The cell is allocated before the lock is taken, so the lock covers only the set insertion.
  auto* live = new DocHandle(cell);
  std::lock_guard lock(m_mutex);
  m_live.insert(live);
  return live;
}

DocHandle* CDocHandleRegistry::Add(CPaintCanvas* canvas) {
  return Insert(DocHandle{DocHandleKind::Canvas, canvas});
}

DocHandle* CDocHandleRegistry::Add(CPlayBackPaintCanvas* playback) {
  // A playback cell keeps both the owner and its canvas part, so canvas functions that accept
  // playback handles act on Canvas().
  return Insert(DocHandle{DocHandleKind::Playback, &playback->Canvas(), playback});
}

CPaintCanvas* CDocHandleRegistry::Find(const DocHandle* handle, bool acceptCanvas,
                                       bool acceptPlayback) const {
  if (!handle) return nullptr;
  std::lock_guard lock(m_mutex);
  // Membership is checked before handle is dereferenced, so a freed or foreign pointer is never
  // read.
  if (!m_live.count(handle)) return nullptr;
  const bool accepted = handle->kind == DocHandleKind::Canvas ? acceptCanvas : acceptPlayback;
  return accepted ? handle->canvas : nullptr;
}

CPlayBackPaintCanvas* CDocHandleRegistry::FindPlayback(const DocHandle* handle) const {
  if (!handle) return nullptr;
  std::lock_guard lock(m_mutex);
  if (!m_live.count(handle) || handle->kind != DocHandleKind::Playback) return nullptr;
  return handle->playback;
}

bool CDocHandleRegistry::Destroy(DocHandle* handle, DocHandleKind kind) {
  if (!handle) return false;
  {
    std::lock_guard lock(m_mutex);
    if (!m_live.count(handle) || handle->kind != kind) return false;
    m_live.erase(handle);
  }
  // Only the owner is deleted in a playback cell, since its canvas pointer is part of that
  // playback canvas.
  if (handle->playback)
    delete handle->playback;
  else
    delete handle->canvas;
  delete handle;
  return true;
}
