/*
 * Builds and inspects document files through SQLite directly, outside CDatabase. cellPattern turns
 * a seed into reproducible cell bytes; makeOldFormatFile writes these through a RawDb into the old
 * two-table layout, and tests compare them against RawDb::cellBytes. Each RawDb owns one
 * connection, opened after CDatabase::ConfigureSqlite and closed in its destructor. rows renders
 * any query as text, and one, dumpDocument and integrityCheck build on it. childKilled runs work
 * in a forked child and reports a death by SIGKILL, which killSelf sends from inside a hook.
 */
#include "DocumentTestFiles.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "Database.h"

namespace docfix {

// Each 4-byte word is the next step of a linear congruential generator started from the seed,
// stored in host byte order, so the size must be a multiple of 4. The first word is then
// overwritten with the seed itself, so different seeds never give equal bytes.
CellBytes cellPattern(std::uint32_t seed) {
  CellBytes bytes;
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    state = state * 1664525u + 1013904223u;
    std::memcpy(bytes.data() + i, &state, 4);
  }
  std::memcpy(bytes.data(), &seed, sizeof seed);
  return bytes;
}

RawDb::RawDb(const std::filesystem::path& path) {
  CDatabase::ConfigureSqlite();
  // Called after ConfigureSqlite, so this connection opens under the same process-wide SQLite
  // set-up.
  if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
    throw std::runtime_error("cannot open " + path.string());
  }
}

RawDb::~RawDb() { sqlite3_close(m_db); }

void RawDb::exec(const std::string& sql) {
  char* error = nullptr;
  // sqlite3_exec runs every semicolon-separated statement in sql, which createOldFormatTables
  // relies on. SQLite's error text is copied before it is freed.
  if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(sql + ": " + message);
  }
}

std::vector<std::string> RawDb::rows(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
  }
  std::vector<std::string> out;
  // Stepping stops at the first result that is not a row, giving one string per row.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (c) row += '|';
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
          row += "NULL";
          break;
        case SQLITE_BLOB: {
          // Each byte becomes two lowercase hex digits, high nibble first: 0xa3 becomes "a3".
          static const char* hex = "0123456789abcdef";
          const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
          for (int i = 0; i < sqlite3_column_bytes(stmt, c); ++i) {
            row += hex[data[i] >> 4];
            row += hex[data[i] & 15];
          }
          break;
        }
        default:
          row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      }
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string RawDb::one(const std::string& sql) {
  const auto all = rows(sql);
  return all.empty() ? std::string("<none>") : all.front();
}

void RawDb::insertCell(int stroke, int posX, int posY, const CellBytes& bytes, bool withLayer,
                       int layer) {
  // The form without layerID matches the old-format table, which lacks that column.
  const char* sql = withLayer ? "INSERT INTO StrokesDataInfo(StrokeID,posX,posY,getData,layerID) "
                                "VALUES(?,?,?,?,?)"
                              : "INSERT INTO StrokesDataInfo(StrokeID,posX,posY,getData) "
                                "VALUES(?,?,?,?)";
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
  sqlite3_bind_int(stmt, 1, stroke);
  sqlite3_bind_int(stmt, 2, posX);
  sqlite3_bind_int(stmt, 3, posY);
  // SQLITE_TRANSIENT makes SQLite copy all kCellBytes bytes during the call.
  sqlite3_bind_blob(stmt, 4, bytes.data(), kCellBytes, SQLITE_TRANSIENT);
  if (withLayer) sqlite3_bind_int(stmt, 5, layer);
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot insert a cell");
}

std::vector<std::uint8_t> RawDb::cellBytes(int stroke, int posX, int posY) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(m_db,
                     "SELECT getData FROM StrokesDataInfo WHERE StrokeID=? AND posX=? AND posY=?",
                     -1, &stmt, nullptr);
  sqlite3_bind_int(stmt, 1, stroke);
  sqlite3_bind_int(stmt, 2, posX);
  sqlite3_bind_int(stmt, 3, posY);
  std::vector<std::uint8_t> out;
  // Only the first matching row is read, and no match leaves out empty.
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 0));
    out.assign(data, data + sqlite3_column_bytes(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string dumpDocument(const std::filesystem::path& path) {
  RawDb db(path);
  std::string dump;
  auto add = [&](const std::string& sql) {
    for (const auto& row : db.rows(sql)) dump += row + "\n";
    // The "--" line after each query marks where one table's rows end.
    dump += "--\n";
  };
  // Because every query has an ORDER BY, two files with equal content give equal dumps. rows
  // throws when a table such as Layer is absent.
  add("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
  add("SELECT * FROM Layer ORDER BY layerID");
  add("SELECT * FROM StrokesDataInfo ORDER BY StrokeID, posX, posY");
  add("SELECT * FROM EventDataInfo ORDER BY EventIndex");
  return dump;
}

std::string integrityCheck(const std::filesystem::path& path) {
  RawDb db(path);
  return db.one("PRAGMA integrity_check");
}

void createOldFormatTables(RawDb& db) {
  db.exec(
      "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,getData BLOB,"
      "PRIMARY KEY(StrokeID,posX,posY));"
      "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,"
      "StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,"
      "Para4 Double,Para5 Double,Para6 Double, PRIMARY KEY(EventIndex));");
}

void makeOldFormatFile(const std::filesystem::path& path) {
  RawDb db(path);
  createOldFormatTables(db);
  // One transaction commits all 15 cells and 11 events together.
  db.exec("BEGIN");
  for (int stroke = 1; stroke <= 5; ++stroke) {
    for (int p = 0; p < 3; ++p) {
      // Strokes 1-5 at three positions give 15 cells; stroke 2 at (1,0) gets cellPattern(201).
      db.insertCell(stroke, kOldFormatPositions[p][0], kOldFormatPositions[p][1],
                    cellPattern(100 * stroke + p), false);
    }
  }
  for (int i = 1; i <= 11; ++i) {
    // Stroke (i - 1) % 5 + 1 cycles, so events 1, 6 and 11 share stroke 1.
    db.exec("INSERT INTO EventDataInfo VALUES(" + std::to_string(i) + ", 0.0, " +
            std::to_string(i) + ", " + std::to_string((i - 1) % 5 + 1) + ", 'file" +
            std::to_string(i) + "', " + std::to_string(i) + ", 0, 0, 0, 0, 0)");
  }
  db.exec("COMMIT");
}

bool childKilled(const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    work();
    // _exit ends the child without running atexit handlers or flushing stdio buffers inherited
    // from the parent.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit, or death by any other signal, gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void killSelf() {
  kill(getpid(), SIGKILL);
  // The loop waits until the signal lands, so the function never returns, as [[noreturn]]
  // requires.
  for (;;) pause();
}

}  // namespace docfix
