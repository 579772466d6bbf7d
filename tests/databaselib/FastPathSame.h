#pragma once
// The fixture of the FastPathSame suite, whose tables live in several files: GoogleTest wants one
// fixture class for a suite, so it is declared here, once, outside the files' own namespaces.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LayerGLTest.h"

// Every table runs with a GL context and a document of its own.
class FastPathSame : public LayerGL {};

namespace fastpathfix {

// The texture's pixels, bottom row first.
inline std::vector<std::uint8_t> pixelsOf(CDisplayTexture& texture) {
  return layerfix::Picture(texture).raw();
}

// A document's rows as text, the given columns of a table in key order.
inline std::vector<std::string> rowsOf(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK);
  std::vector<std::string> rows;
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
      row.append(bytes ? std::string(bytes, std::size_t(sqlite3_column_bytes(stmt, c))) : "<null>");
      row.push_back('|');
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// What the tables compare of a document: every layer and cell row, and the events without
// their time.
inline constexpr const char* kLayerRows = "SELECT * FROM Layer ORDER BY layerID";
inline constexpr const char* kCellRows =
    "SELECT * FROM StrokesDataInfo ORDER BY StrokeID, posX, posY";
inline constexpr const char* kEventRows =
    "SELECT EventIndex, EventClass, StrokeID, FileName, Para1, Para2, Para3, Para4, Para5, Para6, "
    "Para7, Para8, Para9, FileNameFrom FROM EventDataInfo ORDER BY EventIndex";

}  // namespace fastpathfix
