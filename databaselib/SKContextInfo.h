#pragma once
// Process-wide registry of the GL objects shared within one canvas (scratch target, default
// filter, text-style programs), keyed by a small id and the canvas current when they were made,
// and the stack of live canvases. GL thread only: it has no lock.

#include <cstddef>
#include <vector>

// Registry ids.
enum {
  kSharedScratchTexture = 0,
  kSharedDefaultFilter = 1,
  kSharedTextStyle0 = 2,
  kSharedTextStyle11 = 3,
};

typedef void (*SK_OBJECT_DESTROY)(void* object);

struct OBJECT_INFO_SAVE {
  int id;
  const void* owner;
  void* object;
  SK_OBJECT_DESTROY destroy;  // may be null
};

class CSKContextInfo {
 public:
  static CSKContextInfo* GetInstance();

  CSKContextInfo() = default;
  // Destroys every remaining record, in order of addition.
  virtual ~CSKContextInfo();
  CSKContextInfo(const CSKContextInfo&) = delete;
  CSKContextInfo& operator=(const CSKContextInfo&) = delete;

  // Records the object under the current canvas. Duplicates are not checked: look the id up first.
  void AddObject(int id, void* object, SK_OBJECT_DESTROY destroy);
  // The first record with this id owned by the current canvas, or null.
  void* FindObject(int id) const;
  // Pushes the canvas unless it is on the stack already; it becomes current either way.
  void SetCurrentCanvas(const void* canvas);
  // Destroys the canvas's records, drops it from the stack and makes the newest remaining canvas
  // current. Warns when records of other canvases remain.
  void RemoveCanvas(const void* canvas);

  // Makes the canvas current again when it is still on the stack; otherwise the newest one.
  void RestoreCurrentCanvas(const void* canvas);

  const void* GetCurrentCanvas() const { return m_pCurrentCanvas; }
  size_t GetObjectCount() const { return m_records.size(); }
  size_t GetCanvasCount() const { return m_canvases.size(); }

 private:
  std::vector<OBJECT_INFO_SAVE> m_records;
  std::vector<const void*> m_canvases;
  const void* m_pCurrentCanvas = nullptr;
};

// Makes a canvas current for as long as it lives and gives the registry back as it found it, so
// that the textures a canvas's operation makes take that canvas's default filter, whichever
// canvas was made last.
class CSKCurrentCanvasScope {
 public:
  explicit CSKCurrentCanvasScope(const void* canvas);
  ~CSKCurrentCanvasScope();
  CSKCurrentCanvasScope(const CSKCurrentCanvasScope&) = delete;
  CSKCurrentCanvasScope& operator=(const CSKCurrentCanvasScope&) = delete;

 private:
  const void* m_pPrevious;
};
