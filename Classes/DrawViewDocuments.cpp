// The document view's documents: a new empty working document, opening a copy of a painting
// document, importing a picture as an image layer, and the paths the controller saves through.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "DocumentGlScope.h"
#include "DrawView.h"
#include "NotificationCenter.h"

namespace {

constexpr int kImageLayer = 2;
// An image import logs a handful of events; undo takes at least one a step.
constexpr int kMaxImportSteps = 16;

// Decoding or copying a FIFO or a device would block the main thread.
bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The layers' ids from the bottom up.
std::vector<int> layerIDs(CANVAS_HANDLE canvas) {
  std::vector<int> ids;
  for (int i = 0, n = Doc_Layer_GetCount(canvas); i < n; ++i) ids.push_back(Doc_Layer_GetIDByOrder(canvas, i));
  return ids;
}

}  // namespace

void DrawView::newImage() {
  DocumentGlScope scope;
  closeCanvas();
  init(nullptr);
  if (m_hCanvas) Doc_RefreshLayers(m_hCanvas);
  postBackground(false);
  scene::NotificationCenter::shared().post("notificationSetZoomBar");
  scene::NotificationCenter::shared().post("notificationTableViewReload");
}

// Documents come from users: the check connection reads only, refuses writes to the schema and
// runs no function the file's schema names. SQLite is configured by the first canvas.
bool DrawView::isPaintingDocument(const std::string& path) {
  if (!isRegularFile(path)) return false;
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_stmt* check = nullptr;
    ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
         sqlite3_step(check) == SQLITE_ROW &&
         std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    sqlite3_stmt* table = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &table,
                            nullptr) == SQLITE_OK &&
         sqlite3_bind_text(table, 1, "StrokesDataInfo", -1, SQLITE_STATIC) == SQLITE_OK &&
         sqlite3_step(table) == SQLITE_ROW;
    sqlite3_finalize(table);
  }
  sqlite3_close(db);
  return ok;
}

// The current document stays unless the file is a painting document. When the canvas cannot be
// made even on its copy, a new empty document takes its place.
bool DrawView::reopen(const char* path) {
  if (!path) return false;
  DocumentGlScope scope;
  std::error_code ec;
  // The writer may still hold queued cells of the working document itself.
  if (m_hCanvas && std::filesystem::equivalent(path, m_strWorkingDocument, ec)) Doc_Flush(m_hCanvas);
  if (!isPaintingDocument(path)) return false;
  closeCanvas();
  init(path);
  if (m_hCanvas) return true;
  newImage();
  return false;
}

bool DrawView::openDocument(const char* path) {
  if (!reopen(path)) return false;
  Doc_RefreshLayers(m_hCanvas);
  postBackground(false);
  scene::NotificationCenter::shared().post("notificationSetZoomBar");
  scene::NotificationCenter::shared().post("notificationTableViewReload");
  return true;
}

bool DrawView::openDocumentWithViewRect(const char* path, int x, int y, int width, int height) {
  if (!reopen(path)) return false;
  m_rcView = scene::Rect(float(x), float(y), float(width), float(height));
  Doc_SetViewRect(m_hCanvas, x, y, width, height);
  Doc_RefreshLayers(m_hCanvas);
  m_nInitialViewWidth = width;
  m_nInitialViewHeight = height;
  postBackground(false);
  scene::NotificationCenter::shared().post("notificationSetZoomBar");
  scene::NotificationCenter::shared().post("notificationTableViewReload");
  return true;
}

bool DrawView::importImage(const char* path, bool fromBundle) {
  if (!m_hCanvas) return false;
  const std::optional<ImportedPicture> picture = decodeImport(path, fromBundle);
  return picture && importPicture(*picture);
}

std::optional<ImportedPicture> DrawView::decodeImport(const char* path, bool fromBundle) {
  if (!path || (!fromBundle && !isRegularFile(path))) return std::nullopt;
  int width = 0, height = 0;
  if (GetImageInfo(path, fromBundle, &width, &height, nullptr, 1) != 0 || width <= 0 || height <= 0) return std::nullopt;
  // GetImageInfo refuses pictures above 2^28 pixels, so the size fits.
  ImportedPicture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
  // A positive height gives the bottom row first, as layers keep their rows.
  int w = width, h = height;
  if (GetImageInfo(path, fromBundle, &w, &h, picture.pixels.data(), 1) != 0) return std::nullopt;
  return picture;
}

bool DrawView::importPicture(const ImportedPicture& picture) {
  const int width = picture.width, height = picture.height;
  if (!m_hCanvas || width <= 0 || height <= 0 || picture.pixels.size() / 4 / std::size_t(width) < std::size_t(height))
    return false;
  DocumentGlScope scope;
  int x = 0, y = 0, vw = 0, vh = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &vw, &vh);
  // The active layer's id, not its list position: the library clamps the position.
  const int active = Doc_Layer_GetActive(m_hCanvas);
  const std::vector<int> before = layerIDs(m_hCanvas);
  if (Doc_Layer_AddImage(m_hCanvas, kImageLayer, active, picture.pixels.data(), width, height, vw / 2 + x - width / 2,
                         vh / 2 + y - height / 2) < 0) {
    takeBackRefusedImport(before, active);
    return false;
  }
  scene::NotificationCenter::shared().post("notificationTableViewAddLayer");
  scene::NotificationCenter::shared().post("notificationTableViewReload");
  return true;
}

// A refused import may keep the layer it added, empty and active, with the steps that made it.
// Undoing those steps rather than deleting the layer leaves no step of its own; the redo list
// they then form is dropped, so undo and redo go on from the step before the import.
void DrawView::takeBackRefusedImport(const std::vector<int>& before, int active) {
  const std::vector<int> after = layerIDs(m_hCanvas);
  const auto found = std::find_if(after.begin(), after.end(), [&](int id) {
    return std::find(before.begin(), before.end(), id) == before.end();
  });
  if (found == after.end()) return;
  const int added = *found;
  for (int step = 0; step < kMaxImportSteps && Doc_Layer_GetType(m_hCanvas, added) >= 0; ++step) {
    if (Doc_UndoStroke(m_hCanvas) < 0) break;
  }
  // Every logged call first drops the redo list; showing the layer as it is shown logs nothing.
  Doc_Layer_SetVisible(m_hCanvas, active, Doc_Layer_IsVisible(m_hCanvas, active) ? 1 : 0);
}

void DrawView::setBackgroundImage(const char* path, int flag1, int flag2) {
  if (path) setBackgroundImage(std::string(path), flag1 != 0, flag2 != 0);
}

void DrawView::exportAll(std::uint8_t* buffer, int* width, int* height, std::string* path) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  Doc_ExportAllToImageBuf(m_hCanvas, buffer, width, height);
  if (path) *path = m_strWorkingDocument;
}

int DrawView::flushDocument() {
  if (!m_hCanvas) return -1;
  DocumentGlScope scope;
  return Doc_Flush(m_hCanvas);
}
