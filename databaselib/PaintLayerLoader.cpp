// The paint layer's refresh: a loader thread reads the cells of the requested view from the
// document and hands them to the drawing thread in batches of 256, which UpdateInfoToTexture draws.

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "CellBufferCache.h"
#include "Database.h"
#include "DisplayTexture.h"
#include "PaintLayer.h"

namespace {

constexpr auto kDrainPoll = std::chrono::milliseconds(10);
constexpr auto kRefreshPoll = std::chrono::milliseconds(100);

CELL_ITEM marker(std::int32_t flag) {
  CELL_ITEM item;
  item.flag = flag;
  item.posX = item.posY = kCellItemMarkerPos;
  return item;
}

unsigned long threadTag() { return static_cast<unsigned long>(pthread_self()); }

}  // namespace

void CPaintLayer::DropLoadedCellsLocked() { std::vector<CELL_ITEM>().swap(m_vectorLoadedCells); }

int CPaintLayer::ResetState() {
  SetState(kLayerStateReset);
  return 0;
}

int CPaintLayer::RequestStopLoader() {
  if (m_bLoaderStarted && m_bLoaderDone.load() == 0) m_bStopRequested = 1;
  return 0;
}

int CPaintLayer::StopLoader() {
  if (m_loaderThread.joinable()) {
    if (m_bLoaderDone.load() == 0) m_bStopRequested = 1;
    m_loaderThread.join();
  }
  {
    std::lock_guard lock(m_mutexLayer);
    DropLoadedCellsLocked();
  }
  SetState(kLayerStateDone);
  return 0;
}

int CPaintLayer::StartRefresh() { return StartLoad(false); }

int CPaintLayer::StartRefreshOnCaller() { return StartLoad(true); }

int CPaintLayer::StartLoad(bool onCaller) {
  StopLoader();
  SetState(kLayerStateLoading);
  m_bStopRequested = 0;
  m_bLoaderDone = 0;
  m_bLoaderStarted = true;
  // The loader works on the view and offset of the moment it was started.
  const LayerRect view = GetRequestedViewRect();
  m_loaderCols = LoaderCellSpan(view.x, m_nOffsetX, view.w);
  m_loaderRows = LoaderCellSpan(view.y, m_nOffsetY, view.h);
  if (onCaller) {
    m_bLoadInline = true;
    LoaderThreadProc();
    m_bLoadInline = false;
    return 0;
  }
  try {
    m_loaderThread = std::thread([this] { LoaderThreadProc(); });
  } catch (const std::system_error&) {
    // No thread: load here, without waiting for drains that only this thread could do.
    m_bLoadInline = true;
    LoaderThreadProc();
    m_bLoadInline = false;
  }
  return 0;
}

int CPaintLayer::WaitRefreshDone(CDisplayTexture* display) {
  if (!m_bLoaderStarted) return 0;
  while (GetState() != kLayerStateDone) {
    UpdateInfoToTexture(display);
    if (GetState() == kLayerStateDone) break;
    std::this_thread::sleep_for(kRefreshPoll);
  }
  return 0;
}

void CPaintLayer::LoaderStopPath() {
  m_bStopRequested = 0;
  std::lock_guard lock(m_mutexLayer);
  SetState(kLayerStateReset);
  DropLoadedCellsLocked();
}

void CPaintLayer::LoaderTail() {
  if (!IsActive()) {
    std::lock_guard pixels(m_mutexPixels);
    m_pCache->ClearCache(false, 0);
  }
  std::printf("Thread Exited %lx\n", threadTag());
  m_bLoaderDone = 1;
}

void CPaintLayer::HandOverLocked(std::vector<CELL_ITEM>& batch) {
  if (m_vectorLoadedCells.empty()) {
    m_vectorLoadedCells.swap(batch);
  } else {
    m_vectorLoadedCells.insert(m_vectorLoadedCells.end(), std::make_move_iterator(batch.begin()),
                               std::make_move_iterator(batch.end()));
  }
  batch.clear();
}

int CPaintLayer::LoaderThreadProc() {
  std::printf("Thread Started %lx\n", threadTag());
  if (auto hook = s_loaderTestHook.load()) hook(m_nLayerID);
  const CellSpan cols = m_loaderCols, rows = m_loaderRows;
  CellVersionMap cells;
  m_pCache->GetCellStrokeMap(cells);
  {
    std::lock_guard lock(m_mutexLayer);
    DropLoadedCellsLocked();
    m_vectorLoadedCells.push_back(marker(kCellItemStart));
    if (m_bLoadInline) m_vectorLoadedCells.reserve(cells.size() + 2);
  }
  // A thread fills its batch without the layer mutex and hands it over whole; a load on the
  // drawing thread fills the loaded cells themselves, nobody taking them meanwhile.
  std::vector<CELL_ITEM>& batch = m_bLoadInline ? m_vectorLoadedCells : m_vectorLoaderBatch;
  if (!m_bLoadInline) {
    batch.clear();
    batch.reserve(kLoaderBatch);
  }
  std::size_t loaded = 0;
  for (const auto& [pos, version] : cells) {
    if (m_bStopRequested.load()) {
      LoaderStopPath();
      LoaderTail();
      return 0;
    }
    if (pos.posX < cols.first || pos.posX > cols.first + cols.count || pos.posY < rows.first ||
        pos.posY > rows.first + rows.count)
      continue;
    CELL_ITEM& item = batch.emplace_back();
    {
      std::lock_guard pixels(m_mutexPixels);
      if (m_pCache->GetCellBufferCopy(pos.posX, pos.posY, version, item.data.data()) != 0) {
        batch.pop_back();
        continue;
      }
    }
    item.flag = 0;
    item.posX = pos.posX;
    item.posY = pos.posY;
    // Counted with the start marker, as the cells handed over one by one were.
    if (++loaded % kLoaderBatch != kLoaderBatch - 1) continue;
    if (m_bLoadInline) {
      Notify(0, 2);
      continue;
    }
    {
      std::lock_guard lock(m_mutexLayer);
      HandOverLocked(batch);
    }
    Notify(0, 2);
    for (;;) {
      {
        // Woken by the drawing thread's drain; a stop request is seen within a poll.
        std::unique_lock lock(m_mutexLayer);
        m_cvDrained.wait_for(lock, kDrainPoll, [this] { return m_vectorLoadedCells.empty(); });
        if (m_vectorLoadedCells.empty()) break;
      }
      if (m_bStopRequested.load()) {
        LoaderStopPath();
        LoaderTail();
        return 0;
      }
    }
    batch.reserve(kLoaderBatch);
  }
  {
    std::lock_guard lock(m_mutexLayer);
    if (!m_bLoadInline) HandOverLocked(batch);
    m_vectorLoadedCells.push_back(marker(kCellItemEnd));
  }
  Notify(0, 100);
  LoaderTail();
  return 0;
}

int CPaintLayer::UpdateInfoToTexture(CDisplayTexture* display) {
  m_bUpdateDrew = true;
  if (GetState() == kLayerStateDone) return -1;
  // The loaded cells are taken in one swap: the loader goes on filling while they are drawn.
  std::vector<CELL_ITEM>& taken = m_vectorTakenCells;
  taken.clear();
  {
    std::lock_guard lock(m_mutexLayer);
    taken.swap(m_vectorLoadedCells);
  }
  m_cvDrained.notify_all();
  // Runs of cells are drawn together; a marker first draws the run before it.
  std::vector<CellToDraw> run;
  run.reserve(taken.size());
  m_bUpdateDrew = false;
  auto drawRun = [&] {
    m_bUpdateDrew = m_bUpdateDrew || !run.empty();
    DrawCells(display, run, 1);
    run.clear();
  };
  for (const CELL_ITEM& item : taken) {
    if (item.flag >= 0) {
      run.push_back({item.posX, item.posY, item.data.data()});
      continue;
    }
    drawRun();
    if (item.flag == kCellItemStart) {
      m_pThumbnail->Clear(0, 0, 0, 0);
    } else if (item.flag == kCellItemEnd) {
      SetLoadedViewRect(GetRequestedViewRect());
      SetState(kLayerStateDone);
      {
        std::lock_guard lock(m_mutexLayer);
        DropLoadedCellsLocked();
      }
      std::vector<CELL_ITEM>().swap(taken);
      Notify(2, 2);
      return kLayerLoadApplied;
    } else {
      std::printf("Assertion UpdateInfoToTexture: false\n");
    }
  }
  drawRun();
  taken.clear();
  return GetState();
}
