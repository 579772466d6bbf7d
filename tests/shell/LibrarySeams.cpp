#include "LibrarySeams.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>

#include "Database.h"
#include "DocHandleRegistry.h"
#include "PaintCanvas.h"

extern "C" {
int __real_Doc_Flush(CANVAS_HANDLE h);
int __real_Doc_Layer_AddImage(CANVAS_HANDLE h, int type, int position, const uint8_t* rgba, int width, int height,
                              int x, int y);
}

namespace {

test::WriterHeldInCommit* g_heldWriter = nullptr;
std::atomic<bool> g_refuseImport = false;

}  // namespace

extern "C" int __wrap_Doc_Flush(CANVAS_HANDLE h) {
  if (g_heldWriter) g_heldWriter->release();
  return __real_Doc_Flush(h);
}

extern "C" int __wrap_Doc_Layer_AddImage(CANVAS_HANDLE h, int type, int position, const uint8_t* rgba, int width,
                                         int height, int x, int y) {
  if (!g_refuseImport) return __real_Doc_Layer_AddImage(h, type, position, rgba, width, height, x, y);
  // No pixels: the layer is made, placed and sized, and left empty.
  __real_Doc_Layer_AddImage(h, type, position, nullptr, width, height, x, y);
  return -1;
}

namespace test {

WriterHeldInCommit::WriterHeldInCommit(CANVAS_HANDLE canvas) {
  if (CPaintCanvas* document = CDocHandleRegistry::Instance().Find(canvas, true, false)) {
    m_writer = document->GetDatabase()->GetHandle();
    m_path = document->GetDatabase()->GetDBPath();
  }
  g_heldWriter = this;
  CDatabase::SetTestHook([this](std::string_view at) {
    if (at == CDatabase::kHookWriterPass) atPass();
  });
}

WriterHeldInCommit::~WriterHeldInCommit() {
  release();
  CDatabase::SetTestHook({});
  g_heldWriter = nullptr;
}

// On the writer thread, its pass stored and not yet committed.
void WriterHeldInCommit::atPass() {
  std::unique_lock lock(m_mutex);
  if (m_stage != Stage::Armed) return;
  m_stage = Stage::AtPass;
  m_changed.notify_all();
  m_changed.wait(lock, [this] { return m_stage != Stage::AtPass; });
}

// On the writer thread, in its commit: our reader shares the file.
int WriterHeldInCommit::onBusy(void* self, int) {
  auto* held = static_cast<WriterHeldInCommit*>(self);
  std::unique_lock lock(held->m_mutex);
  if (held->m_stage == Stage::Committing) {
    held->m_stage = Stage::InCommit;
    held->m_changed.notify_all();
  }
  held->m_changed.wait(lock, [held] { return held->m_stage == Stage::Released; });
  return 1;
}

bool WriterHeldInCommit::waitFor(Stage stage) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_stage == stage; });
}

bool WriterHeldInCommit::hold() {
  if (!m_writer || !waitFor(Stage::AtPass)) return false;
  // The writer holds its reserved lock: a reader still gets in, and keeps the commit out.
  bool shared = sqlite3_open_v2(m_path.c_str(), &m_reader, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                sqlite3_exec(m_reader, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) ==
                    SQLITE_OK;
  if (shared) sqlite3_busy_handler(m_writer, &WriterHeldInCommit::onBusy, this);
  {
    std::lock_guard lock(m_mutex);
    m_stage = shared ? Stage::Committing : Stage::Released;
    m_changed.notify_all();
  }
  return shared && waitFor(Stage::InCommit);
}

void WriterHeldInCommit::release() {
  {
    std::lock_guard lock(m_mutex);
    if (m_stage == Stage::Released) return;
    if (m_stage == Stage::Armed) {
      m_stage = Stage::Released;
      return;
    }
  }
  // The reader goes first, so that the commit gets its lock when it tries again.
  sqlite3_close(m_reader);
  m_reader = nullptr;
  {
    std::lock_guard lock(m_mutex);
    m_stage = Stage::Released;
    m_changed.notify_all();
  }
  // Waits for the commit to end; then the writer waits for readers as the library has it wait.
  if (m_writer) sqlite3_busy_timeout(m_writer, 2000);
}

bool WriterHeldInCommit::released() const {
  std::lock_guard lock(m_mutex);
  return m_stage == Stage::Released;
}

RefusedImageImport::RefusedImageImport() { g_refuseImport = true; }
RefusedImageImport::~RefusedImageImport() { g_refuseImport = false; }

}  // namespace test
