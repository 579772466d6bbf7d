// Changing stored cells: deleting versions, flattening the history, copying and pasting layers.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Database.h"
#include "DatabaseInternal.h"
#include "SqlStatement.h"

namespace {

// Cell index of a pixel coordinate, rounding down for negative coordinates.
std::int64_t cellOf(std::int64_t pixel) {
  return pixel >= 0 ? pixel / kCellSide : -((-pixel + kCellSide - 1) / kCellSide);
}

// One row of the grouped query below: the newest stroke id at or below the limit for one position
// of one layer. Every older row at that position and layer is deleted, and this one stays.
struct KeptVersion {
  int strokeID;
  int posX;
  int posY;
  int layerID;
};

// Lays the image pixel under the cell pixel: the cell stays in front.
void layUnder(std::uint8_t* cell, const std::uint8_t* image) {
  // k is how much the cell still lets through (255 - its alpha). The image colour, scaled by
  // k/256, is added to the cell colour and clamped. Example: cell alpha 128 gives k = 127; an
  // image alpha of 255 gives 255, and an image alpha of 0 gives 255 - 255*127/256 = 129.
  const int k = 255 - cell[3];
  for (int c = 0; c < 3; ++c) cell[c] = static_cast<std::uint8_t>(std::min(255, image[c] * k / 256 + cell[c]));
  cell[3] = static_cast<std::uint8_t>(255 - ((255 - image[3]) * k / 256));
}

}  // namespace

// Returns -1 with no connection or when WaitCellsStored fails, so no row is deleted in that case;
// otherwise it returns what RunWrite returns.
int CDatabase::DeleteStrokesAbove(int strokeID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  return RunWrite("DELETE FROM StrokesDataInfo WHERE StrokeID > ?", {strokeID});
}

// With layerID < 0 every layer is flattened. Rows above maxStrokeID are never touched.
bool CDatabase::FlattenCells(int maxStrokeID, int layerID, bool inUpgrade) {
  // Grouped by layer as well: two layers may hold the same position.
  std::vector<KeptVersion> kept;
  {
    SqlStatement query(m_pDB, layerID < 0
                                  ? "SELECT MAX(StrokeID), posX,  posY, layerID FROM "
                                    "StrokesDataInfo WHERE StrokeID <= ?  group by posX, posY, "
                                    "layerID"
                                  : "SELECT MAX(StrokeID), posX,  posY, layerID FROM "
                                    "StrokesDataInfo WHERE StrokeID <= ?  AND layerID = ? group "
                                    "by posX, posY");
    if (!query.ok()) return false;
    query.bind(1, maxStrokeID);
    if (layerID >= 0) query.bind(2, layerID);
    int rc;
    // Anything other than SQLITE_DONE at the end returns false before any row has been deleted.
    while ((rc = query.step()) == SQLITE_ROW) {
      kept.push_back({query.columnInt(0), query.columnInt(1), query.columnInt(2),
                      query.columnInt(3)});
    }
    if (rc != SQLITE_DONE) return false;
  }

  // Deletes the older versions; with its own transaction when it runs alone.
  auto removeOlder = [&](bool ownTransaction, std::string& why) {
    int rc = SQLITE_OK;
    // Each statement runs under the connection lock. rc keeps the latest result, and a failure
    // reason is recorded only outside an upgrade.
    auto run = [&](auto&& statement) {
      const dbinternal::ConnectionLock connection(m_pDB);
      rc = statement();
      if (rc != SQLITE_OK && !inUpgrade) why = FailureReason(rc);
    };
    if (ownTransaction) run([&] { return sqlite3_exec(m_pDB, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr); });
    // A failed BEGIN returns before any deletion.
    if (rc != SQLITE_OK) return rc;
    {
      SqlStatement remove(m_pDB,
                          "delete from StrokesDataInfo where StrokeID < ? AND posX = ? AND posY =? "
                          "AND layerID = ?");
      // When preparing fails, rc is no longer OK, so the loop never runs and the rollback below is
      // taken.
      if (!remove.ok()) rc = SQLITE_ERROR;
      for (std::size_t i = 0; rc == SQLITE_OK && i < kept.size(); ++i) {
        const auto& cell = kept[i];
        // "StrokeID < ?" is strict, so the kept version itself survives while every older row at
        // its position and layer goes.
        remove.bind(1, cell.strokeID).bind(2, cell.posX).bind(3, cell.posY).bind(4, cell.layerID);
        run([&] {
          const int step = remove.step();
          // SQLITE_DONE is mapped to SQLITE_OK so that the single rc check covers both
          // BEGIN/COMMIT and the deletions.
          return step == SQLITE_DONE ? SQLITE_OK : step;
        });
        // The statement must be reset before it is bound and stepped for the next position.
        remove.reset();
        // The hook fires once, halfway through: with 5 kept versions it fires after index 2. With
        // none, it never fires.
        if (inUpgrade && i == kept.size() / 2) dbinternal::callHook(kHookOpenFlattening);
      }
    }
    // A failed COMMIT also leaves rc non-OK, so the next line rolls back in that case too.
    if (ownTransaction && rc == SQLITE_OK) run([&] { return dbinternal::commit(m_pDB); });
    if (ownTransaction && rc != SQLITE_OK) execSql(m_pDB, "ROLLBACK;");
    return rc;
  };
  std::string why;
  // The upgrade's transaction is the open's own.
  if (inUpgrade) return removeOlder(false, why) == SQLITE_OK;
  std::lock_guard writeLock(m_mutexWrite);
  // Inside an operation the deletions are part of its transaction.
  const bool inOperation = sqlite3_get_autocommit(m_pDB) == 0;
  const int rc = StoreRetryingAfterRemake(
      inOperation, [&](std::string& why) { return removeOlder(!inOperation, why); }, why);
  if (rc != SQLITE_OK) NoteDirectWriteFailure(why);
  return rc == SQLITE_OK;
}

int CDatabase::DeleteBelowStrokes(int strokeID, int layerID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  // Turns the bool result of FlattenCells into 0 or -1.
  return FlattenCells(strokeID, layerID, false) ? 0 : -1;
}

int CDatabase::CopyLayer(int sourceLayerID, int targetLayerID) {
  // Copying a layer onto itself does nothing and counts as success.
  if (sourceLayerID == targetLayerID) return 0;
  if (!m_pDB) return -1;
  const int newest = GetMaxStrokeID(-1);
  const int source = GetMaxStrokeID(sourceLayerID);
  std::vector<sk_layer_info> rows;
  if (newest < 0 || source < 0 || ReadLayerInfo(sourceLayerID, rows) != 0) return -1;
  CellVersionMap cells;
  if (GetNewestCells(source, cells, sourceLayerID) != 0) return -1;

  // The copies go one stroke above the newest stroke of any layer: with newest = 40, every copied
  // cell is queued as stroke 41.
  const int target = newest + 1;
  CellBytes pixels;
  for (const auto& [pos, version] : cells) {
    // Reads exactly the newest version of each source position. The first failed read returns -1,
    // and cells queued before it stay queued.
    if (GetCellInfoDirect(pixels.data(), pos.posX, pos.posY, version) != 0) return -1;
    AddCellToQueue(pixels.data(), pos.posX, pos.posY, target, targetLayerID);
  }
  return 0;
}

int CDatabase::PasteImageDataToLayer(int x, int y, int layerID, const std::uint8_t* rgba,
                                     int width, int height, int strokeID) {
  if (!m_pDB || !rgba || width <= 0 || height <= 0) return -1;
  CellVersionMap existing;
  // The newest version of each position of the layer at or below strokeID; a pasted pixel is
  // merged into that version.
  if (GetNewestCells(strokeID, existing, layerID) != 0) return -1;

  // The last column and row are included even when the image ends on their first pixel.
  const std::int64_t firstCol = cellOf(x), lastCol = cellOf(std::int64_t(x) + width);
  const std::int64_t firstRow = cellOf(y), lastRow = cellOf(std::int64_t(y) + height);
  // For a negative x the remainder is negative, yet still non-zero, so the test stays correct.
  const bool startsInsideCell = x % kCellSide != 0;
  const std::size_t imageStride = static_cast<std::size_t>(width) * 4;

  CellBytes cell;
  for (std::int64_t row = firstRow; row <= lastRow; ++row) {
    for (std::int64_t col = firstCol; col <= lastCol; ++col) {
      const int posX = static_cast<int>(col), posY = static_cast<int>(row);
      // A position without a version starts fully clear.
      cell.fill(0);
      auto found = existing.find(STROKE_POSXY{posX, posY});
      const bool isNew = found == existing.end();
      if (!isNew && GetCellInfoDirect(cell.data(), posX, posY, found->second) != 0) return -1;
      // In a new cell, or in the first column when the image starts inside it, the image pixels
      // overwrite the cell. Elsewhere they go under what is already there.
      const bool replace = isNew || (col == firstCol && startsInsideCell);

      for (int cy = 0; cy < kCellSide; ++cy) {
        // j is the image row that maps to this cell row. Example: y = 10, row 0, cy = 0 gives j =
        // -10, which is skipped.
        const std::int64_t j = row * kCellSide + cy - y;
        if (j < 0 || j >= height) continue;
        for (int cx = 0; cx < kCellSide; ++cx) {
          const std::int64_t i = col * kCellSide + cx - x;
          if (i < 0 || i >= width) continue;
          // Both indices are checked to be non-negative before they are turned into a byte offset.
          const std::uint8_t* src = rgba + static_cast<std::size_t>(j) * imageStride +
                                    static_cast<std::size_t>(i) * 4;
          std::uint8_t* dst = cell.data() + (cy * kCellSide + cx) * 4;
          if (replace) {
            std::memcpy(dst, src, 4);
          } else if (src[3] != 0) {
            layUnder(dst, src);
          }
        }
      }
      // Every cell of the rectangle is queued under strokeID, including cells that no image pixel
      // reached.
      AddCellToQueue(cell.data(), posX, posY, strokeID, layerID);
    }
  }
  return 0;
}
