#include "DocHandleRegistry.h"

CDocHandleRegistry& CDocHandleRegistry::Instance() {
  static CDocHandleRegistry registry;
  return registry;
}

DocHandle* CDocHandleRegistry::Add(DocHandleKind kind, CPaintCanvas* canvas) {
  auto* cell = new DocHandle{kind, canvas};
  std::lock_guard lock(m_mutex);
  m_live.insert(cell);
  return cell;
}

CPaintCanvas* CDocHandleRegistry::Find(const DocHandle* handle, bool acceptCanvas,
                                       bool acceptPlayback) const {
  if (!handle) return nullptr;
  std::lock_guard lock(m_mutex);
  if (!m_live.count(handle)) return nullptr;
  const bool accepted = handle->kind == DocHandleKind::Canvas ? acceptCanvas : acceptPlayback;
  return accepted ? handle->canvas : nullptr;
}

bool CDocHandleRegistry::Remove(DocHandle* handle, DocHandleKind kind) {
  if (!handle) return false;
  std::lock_guard lock(m_mutex);
  if (!m_live.count(handle) || handle->kind != kind) return false;
  m_live.erase(handle);
  return true;
}
