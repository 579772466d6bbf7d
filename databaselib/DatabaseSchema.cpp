// Creating and upgrading the document schema when a file is opened.

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "Database.h"
#include "DatabaseInternal.h"
#include "SqlStatement.h"

namespace {

// These texts end up in sqlite_master as they stand.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS Layer(layerID INTEGER, layerType INTEGER, dOrder Double,"
    "bVisible INTEGER,nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,"
    "bActive INTEGER,bDelete INTEGER,nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight INTEGER, "
    "PRIMARY KEY(layerID));",
    "CREATE TABLE IF NOT EXISTS StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,"
    "layerID INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY));",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID);",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex2 on StrokesDataInfo(layerID);",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex3 on StrokesDataInfo(posX,posY,layerID);",
    "CREATE TABLE IF NOT EXISTS EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,"
    "StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,"
    "Para5 Double,Para6 Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom VARCHAR, "
    "PRIMARY KEY(EventIndex));",
};
constexpr int kLayerTableStatement = 0;

// A column that older files may lack, and the statement that adds it.
struct ColumnRepair {
  const char* table;
  const char* column;
  const char* add;
};
const ColumnRepair kColumnRepairs[] = {
    {"EventDataInfo", "Para7", "ALTER TABLE EventDataInfo ADD COLUMN Para7 Double default 0.0;"},
    {"EventDataInfo", "Para8", "ALTER TABLE EventDataInfo ADD COLUMN Para8 Double default 0.0;"},
    {"EventDataInfo", "Para9", "ALTER TABLE EventDataInfo ADD COLUMN Para9 Double default 0.0;"},
    {"EventDataInfo", "FileNameFrom", "ALTER TABLE EventDataInfo ADD COLUMN FileNameFrom VARCHAR"},
    {"Layer", "layerType", "ALTER TABLE Layer ADD COLUMN layerType INTEGER default 0;"},
    {"Layer", "nWidth", "ALTER TABLE Layer ADD COLUMN nWidth INTEGER default 0;"},
    {"Layer", "nHeight", "ALTER TABLE Layer ADD COLUMN nHeight INTEGER default 0;"},
    {"Layer", "nLeft", "ALTER TABLE Layer ADD COLUMN nLeft INTEGER default 0;"},
    {"Layer", "nTop", "ALTER TABLE Layer ADD COLUMN nTop INTEGER default 0;"},
};

// One fixed text per table: table names are never formatted into a statement.
const char* tableInfoStatement(std::string_view table) {
  if (table == "Layer") return "pragma table_info('Layer')";
  if (table == "StrokesDataInfo") return "pragma table_info('StrokesDataInfo')";
  if (table == "EventDataInfo") return "pragma table_info('EventDataInfo')";
  return nullptr;
}

// 1 when the query yields a row, 0 when not, -1 on failure.
int hasRow(sqlite3* db, const char* sql) {
  SqlStatement query(db, sql);
  if (!query.ok()) return -1;
  const int rc = query.step();
  if (rc == SQLITE_ROW) return 1;
  return rc == SQLITE_DONE ? 0 : -1;
}

}  // namespace

int CDatabase::GetVersion() {
  if (!m_pDB) return -1;
  const int strokes = hasRow(
      m_pDB, "SELECT name FROM sqlite_master WHERE type='table' AND name='StrokesDataInfo';");
  if (strokes <= 0) return strokes;
  const int layers =
      hasRow(m_pDB, "SELECT name FROM sqlite_master WHERE type='table' AND name='Layer';");
  if (layers < 0) return -1;
  return layers ? 2 : 1;
}

std::optional<std::vector<std::string>> CDatabase::ReadColumns(std::string_view table) {
  const char* sql = tableInfoStatement(table);
  if (!sql) return std::nullopt;
  SqlStatement query(m_pDB, sql);
  if (!query.ok()) return std::nullopt;
  std::vector<std::string> columns;
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) columns.push_back(query.columnText(1));
  if (rc != SQLITE_DONE) return std::nullopt;
  return columns;
}

int CDatabase::GetTableColumns(std::string_view table, std::string_view column) {
  if (!m_pDB) return -1;
  const auto columns = ReadColumns(table);
  if (!columns) return -1;
  for (const auto& name : *columns) {
    if (name == column) return 1;
  }
  return 0;
}

bool CDatabase::AddMissingColumns(int version) {
  if (version == 1) {
    const auto columns = ReadColumns("StrokesDataInfo");
    if (!columns) return false;
    if (std::find(columns->begin(), columns->end(), "layerID") == columns->end() &&
        !execSql(m_pDB, "ALTER TABLE StrokesDataInfo ADD COLUMN layerID INTEGER default 1;")) {
      return false;
    }
  }
  // Each column is checked by itself: a file may lack any one of them. A table that does not
  // exist yet (no columns) is created whole with the schema.
  for (const auto& repair : kColumnRepairs) {
    const auto columns = ReadColumns(repair.table);
    if (!columns) return false;
    if (columns->empty()) continue;
    if (std::find(columns->begin(), columns->end(), repair.column) != columns->end()) continue;
    if (!execSql(m_pDB, repair.add)) return false;
  }
  return true;
}

bool CDatabase::UpgradeSchema() {
  // The whole open is one transaction: an open that fails or is interrupted leaves the file as
  // it was, and the next open starts again from its version.
  if (!execSql(m_pDB, "BEGIN TRANSACTION;")) {
    m_szRefusal = OpenRefusal(m_pDB, m_szFilePath);
    return false;
  }
  // Records why (SQLite's message when none is given) before the rollback replaces it.
  auto fail = [this](std::string why = {}) {
    m_szRefusal = why.empty() ? OpenRefusal(m_pDB, m_szFilePath) : std::move(why);
    execSql(m_pDB, "ROLLBACK;");
    return false;
  };

  const int version = GetVersion();
  if (version < 0) return fail();
  // Another program's database is left exactly as it is; an empty file becomes a document.
  if (version == 0 && HoldsNoDocumentTables()) return fail("not a painting document");
  dbinternal::callHook(kHookOpenVersion);

  if (version > 0 && !AddMissingColumns(version)) return fail();
  dbinternal::callHook(kHookOpenColumns);

  for (int i = 0; i < static_cast<int>(std::size(kSchema)); ++i) {
    if (!execSql(m_pDB, kSchema[i])) {
      if (i == kLayerTableStatement) std::printf("Error1:%s\n", sqlite3_errmsg(m_pDB));
      return fail();
    }
  }
  dbinternal::callHook(kHookOpenSchema);

  // Before anything stored is used, the upgrade below included.
  if (version > 0) {
    const std::string damage = CheckStoredNumbers();
    if (!damage.empty()) return fail("The document is damaged: " + damage);
    dbinternal::callHook(kHookOpenChecked);
  }

  if (version == 1) {
    // An old file: one visible, active paint layer holds every cell; its history is flattened.
    sk_layer_info layer;
    layer.layerID = 1;
    layer.dOrder = 1.0;
    layer.bVisible = 1;
    layer.nAlpha = 255;
    layer.bActive = 1;
    if (!StoreLayerRow(layer)) return fail();
    dbinternal::callHook(kHookOpenLayerRow);

    const int maxStroke = QueryInt("SELECT MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo", {}, 0);
    if (maxStroke < 0) return fail();
    if (!FlattenCells(maxStroke, -1, true)) return fail();
    dbinternal::callHook(kHookOpenFlattened);

    if (PurgeOldEvents(maxStroke + 1) != 0) return fail();  // maxStroke is below the id limit
    dbinternal::callHook(kHookOpenPurged);
  }
  if (!execSql(m_pDB, "COMMIT;")) return fail();
  return true;
}
