#pragma once
// Helpers of the document tests: cells with recognisable bytes, a raw connection of our own,
// an old-format fixture, table dumps and child processes that die at a hook.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DocumentRecords.h"

struct sqlite3;

namespace docfix {

// 16384 bytes that only this seed gives.
CellBytes cellPattern(std::uint32_t seed);

// A connection of the test's own (the process-wide SQLite set-up runs first).
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& path);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql);
  // Every row, each column as text (blobs as hex, NULL as "NULL"), columns joined by '|'.
  std::vector<std::string> rows(const std::string& sql);
  std::string one(const std::string& sql);
  void insertCell(int stroke, int posX, int posY, const CellBytes& bytes, bool withLayer,
                  int layer = 1);
  // The stored bytes of a cell version; empty when missing.
  std::vector<std::uint8_t> cellBytes(int stroke, int posX, int posY);

 private:
  sqlite3* m_db = nullptr;
};

// Everything a document file holds: its schema and every row of its three tables.
std::string dumpDocument(const std::filesystem::path& path);
std::string integrityCheck(const std::filesystem::path& path);

// A file of the old format: no layerID column, no Layer table, no Para7-Para9 or FileNameFrom;
// cells at 3 positions for strokes 1-5 (bytes cellPattern(100 * stroke + position)); one event
// of each class 1-11 (event i has class i, stroke (i - 1) % 5 + 1, Para1 = i).
void makeOldFormatFile(const std::filesystem::path& path);
// Just the old format's two tables, empty.
void createOldFormatTables(RawDb& db);
inline constexpr int kOldFormatPositions[3][2] = {{0, 0}, {1, 0}, {-1, 2}};

// Runs work in a forked child; true when the child ended by SIGKILL.
bool childKilled(const std::function<void()>& work);
// For hooks: ends this process at once.
[[noreturn]] void killSelf();

}  // namespace docfix
