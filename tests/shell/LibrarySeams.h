#pragma once
// The painting document library at its worst, as the shell may meet it: a writer that is behind
// until someone waits for it, and an image import that it refuses. A program using these links
// with the facade's Doc_Flush and Doc_Layer_AddImage wrapped (-Wl,--wrap), so that the shell's
// own calls pass through here; unarmed, both wrappers only pass the call on. Main thread only.

#include <condition_variable>
#include <mutex>
#include <string>

#include "docapi.h"

struct sqlite3;

namespace test {

// Holds the canvas's writer in the middle of a commit. Its next pass waits before committing
// until a reader of ours shares the file; the commit then waits in the writer's busy handler,
// holding the lock that lets no new reader in. Until released, the file holds nothing of that
// pass nor of what is queued behind it. The next Doc_Flush releases it before it waits, as it
// would catch up a writer that is only slow; so do release() and the object's end, which must
// come before the canvas goes.
class WriterHeldInCommit {
 public:
  explicit WriterHeldInCommit(CANVAS_HANDLE canvas);
  ~WriterHeldInCommit();
  WriterHeldInCommit(const WriterHeldInCommit&) = delete;
  WriterHeldInCommit& operator=(const WriterHeldInCommit&) = delete;

  // Waits until the writer has stored a pass and waits in its commit; false when it did not come
  // to one within 30 s or the file could not be shared.
  bool hold();
  void release();
  bool released() const;

 private:
  enum class Stage { Armed, AtPass, Committing, InCommit, Released };
  static int onBusy(void* self, int count);
  void atPass();
  bool waitFor(Stage stage);

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  Stage m_stage = Stage::Armed;
  sqlite3* m_writer = nullptr;
  sqlite3* m_reader = nullptr;
  std::string m_path;
};

// While it lives, Doc_Layer_AddImage adds its layer at the place and size asked and refuses the
// pixels: the layer stays, empty and active, and -1 comes back.
class RefusedImageImport {
 public:
  RefusedImageImport();
  ~RefusedImageImport();
  RefusedImageImport(const RefusedImageImport&) = delete;
  RefusedImageImport& operator=(const RefusedImageImport&) = delete;
};

}  // namespace test
