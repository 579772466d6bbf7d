#pragma once
// The raster layer of a painting document. Its pixels are cells in the document, seen through
// its cell cache, which is also the tile provider of the layer's brush-engine canvas: strokes
// draw straight into cached cells, and after each input point the changed cells are drawn into
// the display texture and the thumbnail and queued for the document under the layer's stroke id.
// A loader thread brings the cells of the view to the drawing thread in batches.
//
// Locks, always taken in this order: the pixel lock (every write into cached buffers, every
// copy out of them, every removal of cached buffers), the cache's mutex, the database's queue
// mutex. The layer mutex guards the loaded-cell vector and is taken alone. A stroke masked by
// the selection layer takes that layer's pixel lock inside its own, never the other way round.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "Corvelapi.h"
#include "Database.h"
#include "Geometry.h"
#include "VirtualLayer.h"

class CCellBufferCache;
class CTexture2D;
struct TextureRect;

// The cells a stroke point changed: {stroke id, cell x, cell y} -> unused.
using DirtyCellMap = std::map<STROKE_POS, void*, stroke_cmp>;

// The first cell and the cell count of a view rectangle along one axis, as the loader takes it:
// trunc((start − offset − 63) / 64) and trunc((extent + 65) / 64 + 1), in single precision.
struct CellSpan {
  int first;
  int count;
};
CellSpan LoaderCellSpan(int start, int offset, int extent);

class CPaintLayer : public CVirtualLayer {
 public:
  // strokeID -1: the layer's newest stored stroke.
  CPaintLayer(const sk_layer_info& info, int viewX, int viewY, int viewW, int viewH,
              CDatabase* database, LAYER_EVENT_FUNC eventFunc, void* context, int strokeID = -1);
  ~CPaintLayer() override;

  LayerRect GetBoundRect() override;
  int Clear(CDisplayTexture* display, int strokeID) override;
  int SetViewRect(int x, int y, int w, int h) override;
  int SetActive(int flag) override;
  int ResetState() override;
  int StartRefresh() override;
  int StartRefreshOnCaller() override;
  int UpdateInfoToTexture(CDisplayTexture* display) override;
  bool LastUpdateDrew() const override { return m_bUpdateDrew; }
  int RequestStopLoader() override;
  int StopLoader() override;
  int WaitRefreshDone(CDisplayTexture* display) override;
  int LoaderThreadProc() override;
  // Tests only: called on the loader thread with the layer id before it loads.
  static inline std::atomic<void (*)(int)> s_loaderTestHook{nullptr};
  // Refused with -1, changing nothing, for a transform that cannot be inverted.
  int ApplyTransform(CDisplayTexture* display, const AFFINE_TRANSFORM& transform,
                     int strokeID) override;
  // Finite, with |ad - bc| of at least 1e-8: what ApplyTransform takes.
  static bool IsInvertible(const AFFINE_TRANSFORM& transform);
  // RGBA rows bottom-up, placed at layer pixel (x, y).
  virtual int ImportImageData(CDisplayTexture* display, const std::uint8_t* data, int width,
                              int height, int x, int y, int strokeID);

  // One input point at canvas (x, y); a negative interval ends the stroke.
  void StrokeTo(CDisplayTexture* display, CR_HBRUSH brush, unsigned colour, int x, int y,
                float pressure, float interval, DirtyCellMap* dirty);
  int SetStrokeID(int strokeID);
  int ResetStrokeDirty();
  // Undo, redo and playback: the layer shows the cells of another stroke id.
  virtual int MoveToStroke(CDisplayTexture* display, int strokeID);
  // Shows the stroke id's picture as the file holds it, after writes made since were taken back.
  void ReloadAtStroke(int strokeID);
  int Copy(int sourceLayerID, int strokeID);
  // Layer-space rectangle into width × height RGBA, rows bottom-up. Pixels of cells without a
  // stored version keep what the caller put there. Safe on any thread.
  int CopyToContinuousMemory(int x, int y, int width, int height, std::uint8_t* dest);
  // Colours are 0xRRGGBBAA.
  int SetCellsColor(CDisplayTexture* display, int firstX, int firstY, std::uint32_t colour,
                    int countX, int countY);
  int FillRect(CDisplayTexture* display, int x, int y, int width, int height,
               std::uint32_t colour);
  int ReplaceCell(CDisplayTexture* display, int cx, int cy, const std::uint8_t* pixels, int blend);
  std::uint8_t* GetCellBuffer(int cx, int cy, int readOnly);
  int RedrawCell(CDisplayTexture* display, int cx, int cy, int blend);
  int SaveCell(int cx, int cy);
  int DrawCell(CDisplayTexture* display, int cx, int cy, const std::uint8_t* pixels, int blend);
  // A cell to draw and the pixels to draw it with.
  struct CellToDraw {
    int cx = 0;
    int cy = 0;
    const std::uint8_t* pixels = nullptr;
  };
  // The same pixels as DrawCell for each in turn, a ring's worth of cells per binding of the
  // thumbnail and of display. 0.
  int DrawCells(CDisplayTexture* display, std::span<const CellToDraw> cells, int blend);
  // After a move to another stroke, when the layer shows a finished load of the view it is asked
  // for: draws again, replacing, only the cells of that view whose version differs from before
  // (a cell left without a readable version is cleared), with the events a reload would send,
  // and returns true. False, drawing nothing, when the layer needs a reload instead.
  bool RedrawChangedCells(CDisplayTexture* display, const CellVersionMap& before);
  // The pixels of display (origin bottom-left) that DrawCell may change for the cells, with one
  // to spare on each side, within the texture; empty when it changes none.
  scene::PixelRect CellsFootprint(const CDisplayTexture& display, const DirtyCellMap& cells);

  int GetLayerStrokeID() const { return m_nLayerStrokeID.load(); }
  CCellBufferCache* GetCache() const { return m_pCache.get(); }
  // Whether strokes of layers linked to this one are masked by it.
  virtual bool MasksStrokes() { return false; }
  // A 64×64 block of this layer at a layer pixel, read-only, zeros where nothing is stored.
  void ReadBlock(int layerX, int layerY, std::uint8_t* dest);
  bool LoaderJoinable() const { return m_loaderThread.joinable(); }
  // Tests only: a stroke point draws each changed cell into the thumbnail and the display in
  // turn, as before its cells were drawn together.
  static inline bool s_bDrawStrokeCellsOneByOne = false;

 protected:
  // The view the textures are drawn for: the loaded one once a load is done, else the requested.
  LayerRect DrawingViewRect();
  void SetLayerStrokeIDForWrite(int strokeID);
  // Zeroes every cell that has a version, drawing each into display when given: -1 when none has.
  int ZeroCells(CDisplayTexture* display, int strokeID);
  void QueueCell(const std::uint8_t* pixels, int cx, int cy, int strokeID);
  // Empties the loaded cells; the layer mutex is held.
  void DropLoadedCellsLocked();

  CR_HCANVAS m_hCanvas = nullptr;
  std::atomic<int> m_nLayerStrokeID{-1};
  std::unique_ptr<CCellBufferCache> m_pCache;
  std::thread m_loaderThread;
  bool m_bLoaderStarted = false;
  std::vector<CELL_ITEM> m_vectorLoadedCells;
  // The drawing thread's turn of the loaded cells, kept for its capacity.
  std::vector<CELL_ITEM> m_vectorTakenCells;
  // The loader's batch in the making, kept for its capacity.
  std::vector<CELL_ITEM> m_vectorLoaderBatch;
  std::mutex m_mutexLayer;
  // Signalled when the drawing thread has taken the loaded cells.
  std::condition_variable m_cvDrained;
  std::mutex m_mutexPixels;
  std::atomic<int> m_bLoaderDone{1};
  std::atomic<int> m_bStopRequested{0};
  CellSpan m_loaderCols{0, 0};
  CellSpan m_loaderRows{0, 0};
  // Set while a load runs on the drawing thread because no thread could be started.
  bool m_bLoadInline = false;
  // Whether the last UpdateInfoToTexture drew any cell into its display.
  bool m_bUpdateDrew = true;

 private:
  void MaskBySelection(int cx, int cy, std::uint8_t* cell);
  // Where DrawCell puts a cell in display for the view: y measured down from the top.
  TextureRect CellQuad(const CDisplayTexture& display, const LayerRect& view, int cx, int cy) const;
  void LoaderTail();
  int StartLoad(bool onCaller);
  // Hands the loader's batch to the drawing thread: the layer mutex is held only to swap it in.
  void HandOverLocked(std::vector<CELL_ITEM>& batch);
  void LoaderStopPath();
  // The cells of one stroke point, with the same pixels as DrawCell for each in turn.
  void DrawStrokeCells(CDisplayTexture* display, std::span<const CellToDraw> cells);
  // Whether display shows this layer's cells pixel for pixel, unfiltered and opaque, so that
  // copying a cell in gives what drawing it does.
  bool CopiesCellsInto(const CDisplayTexture& display, const LayerRect& view) const;
  // DrawCells through the given filter (null: the canvas's default one) at the given opacity.
  void DrawCellRuns(CDisplayTexture* display, std::span<const CellToDraw> cells, int blend,
                    CImageFilter* filter, float opacity);

  // Cells the loader hands to the drawing thread at a time.
  static constexpr std::size_t kLoaderBatch = 256;
  static constexpr int kScratchRing = 32;
  std::array<std::unique_ptr<CTexture2D>, kScratchRing> m_scratch;
  // The cells of the stroke point being drawn, kept for its capacity.
  std::vector<CellToDraw> m_vectorStrokeCells;
  int m_nNextScratch = 0;
};
