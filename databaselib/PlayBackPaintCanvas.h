#pragma once
// Replays a stored document's event log on a canvas of its own, one event (or one whole stroke)
// a step. The replay is recorded into a scratch document like any canvas's work, so a finished
// replay leaves a complete document behind. Main thread only.

#include <memory>
#include <string>

#include "PaintCanvas.h"
#include "PlaybackEventReader.h"

class CPlayBackPaintCanvas : private CPaintCanvas {
 public:
  // A wait for the display gives up after this many seconds; tests lower it.
  static inline double s_fWaitLimitSeconds = 10.0;
  // Tests only: false loads the layers a wait for the display starts, and the view a stroke
  // moved to, on loader threads.
  static inline bool s_bReloadOnCaller = true;

  CPlayBackPaintCanvas(const std::string& scratchPath, const std::string& sourcePath, int viewX,
                       int viewY, int viewW, int viewH, DOC_CALLBACK callback);
  ~CPlayBackPaintCanvas() override;

  // Both the scratch and the source file opened.
  bool IsOpen() const;
  // The canvas the replay draws on, for the canvas functions that accept a playback handle.
  CPaintCanvas& Canvas() { return *this; }
  const CPaintCanvas& Canvas() const { return *this; }

  // mode 1: stroke points one by one; 0: whole strokes. The new position, or -1 at the end.
  int Play_Step(int mode);
  int Play_Seek(int target);
  int Play_Reset();
  int Play_GetMaxStroke();
  int Play_GetEventCount();
  int Play_GetState(void* unused, int* x, int* y, int* w, int* h, char* brushFile,
                    float* values);
  int Play_Reserved() { return 0; }
  int Play_GetPosition() const { return m_nPlayPosition; }

  // The event's StrokeID, or -1 / -2 when a whole stroke cannot be shown.
  int PlayNextEvent(int mode);
  int Play_ShowStroke(int strokeID);
  int Play_SeekToStroke(int strokeID);
  int Play_FollowCells(const DirtyCellMap& cells);

  int GetViewRect(int* x, int* y, int* w, int* h) const;

 private:
  int ReplayEvent(const myeventinfo& event, int mode);
  int ShowStoredStroke(const myeventinfo& event);
  void ImportStoredCells(const myeventinfo& event);
  // The pixels into the layer's cell and drawn into the canvas texture.
  bool PutCell(int id, int cx, int cy, const std::uint8_t* pixels);
  void RefreshFor(int id);
  void WaitForDisplay();
  void ResetBrushState();
  void ClearBackground();
  void DeleteAllLayers();
  void SetView(int x, int y);

  std::unique_ptr<CDatabase> m_pSourceDatabase;
  CPlaybackEventReader m_reader;
  // Read once: nothing writes the source while it is replayed.
  int m_nSourceNewest = 0;
  int m_nPlayPosition = 0;
  CR_HBRUSH m_pCurBrush = nullptr;
  char m_szBrushFile[512] = {};
  float m_fBrushParam[5] = {};
};
