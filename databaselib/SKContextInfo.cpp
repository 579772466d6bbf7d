#include "SKContextInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

// Destroy functions run once their records are out of the array, which they may then reach again.
void destroyAll(const std::vector<OBJECT_INFO_SAVE>& records) {
  for (const OBJECT_INFO_SAVE& r : records) {
    if (r.destroy) r.destroy(r.object);
  }
}

}  // namespace

CSKContextInfo* CSKContextInfo::GetInstance() {
  // Never destroyed: the shared objects are GL objects, whose context is gone at process exit.
  static CSKContextInfo* instance = new CSKContextInfo;
  return instance;
}

CSKContextInfo::~CSKContextInfo() {
  std::vector<OBJECT_INFO_SAVE> records;
  records.swap(m_records);
  destroyAll(records);
}

void CSKContextInfo::AddObject(int id, void* object, SK_OBJECT_DESTROY destroy) {
  m_records.push_back({id, m_pCurrentCanvas, object, destroy});
}

void* CSKContextInfo::FindObject(int id) const {
  for (const OBJECT_INFO_SAVE& r : m_records) {
    if (r.id == id && r.owner == m_pCurrentCanvas) return r.object;
  }
  return nullptr;
}

void CSKContextInfo::SetCurrentCanvas(const void* canvas) {
  if (std::find(m_canvases.begin(), m_canvases.end(), canvas) == m_canvases.end()) {
    m_canvases.push_back(canvas);
  }
  m_pCurrentCanvas = canvas;
}

void CSKContextInfo::RestoreCurrentCanvas(const void* canvas) {
  const bool live = std::find(m_canvases.begin(), m_canvases.end(), canvas) != m_canvases.end();
  m_pCurrentCanvas = live ? canvas : (m_canvases.empty() ? nullptr : m_canvases.back());
}

void CSKContextInfo::RemoveCanvas(const void* canvas) {
  // Keyed on the canvas removed, not the current one: an older canvas going first must not take
  // a newer one's objects with it.
  std::vector<OBJECT_INFO_SAVE> doomed;
  std::erase_if(m_records, [&](const OBJECT_INFO_SAVE& r) {
    if (r.owner != canvas) return false;
    doomed.push_back(r);
    return true;
  });

  destroyAll(doomed);

  auto it = std::find(m_canvases.begin(), m_canvases.end(), canvas);
  if (it != m_canvases.end()) m_canvases.erase(it);
  m_pCurrentCanvas = m_canvases.empty() ? nullptr : m_canvases.back();

  if (!m_records.empty()) {
    std::fputs("waring! there is other object in CSKContextInfo.\n", stdout);
    std::fflush(stdout);
  }
}

CSKCurrentCanvasScope::CSKCurrentCanvasScope(const void* canvas)
    : m_pPrevious(CSKContextInfo::GetInstance()->GetCurrentCanvas()) {
  CSKContextInfo::GetInstance()->SetCurrentCanvas(canvas);
}

CSKCurrentCanvasScope::~CSKCurrentCanvasScope() {
  CSKContextInfo::GetInstance()->RestoreCurrentCanvas(m_pPrevious);
}
