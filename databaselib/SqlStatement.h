#pragma once
// One prepared statement of a document connection, finalized when it goes out of scope.
// Statement texts are fixed; every value is bound.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class SqlStatement {
 public:
  SqlStatement(sqlite3* db, const char* sql);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  bool ok() const { return m_stmt != nullptr; }
  sqlite3_stmt* get() const { return m_stmt; }
  // Hands the statement over (for statements that outlive the call); the caller finalizes it.
  sqlite3_stmt* release();

  // Binding positions start at 1. Each returns the statement for chaining.
  SqlStatement& bind(int index, int value);
  SqlStatement& bind(int index, double value);
  SqlStatement& bind(int index, std::string_view text);
  // The bytes must stay unchanged until the statement is stepped and reset.
  SqlStatement& bindStaticBlob(int index, const void* data, int size);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // True when the statement ran to its end (writes).
  bool run() { return step() == 101 /* SQLITE_DONE */; }
  void reset();

  bool isNull(int column) const;
  int columnInt(int column) const;
  double columnDouble(int column) const;
  std::string columnText(int column) const;  // NULL reads as ""
  const void* columnBlob(int column, int* size) const;

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// Runs a statement that takes no values and yields no rows. True on success.
bool execSql(sqlite3* db, const char* sql);
