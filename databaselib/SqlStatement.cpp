/*
 * Owns one prepared SQLite statement and finalizes it on destruction. When preparing fails the
 * handle stays null, step reports SQLITE_MISUSE and run() reports false. Bind calls chain, but
 * their result codes are dropped, so a bad bind shows up only when the statement is stepped.
 */
#include "SqlStatement.h"

#include <sqlite3.h>

// Ties the literal 101 in run() to SQLITE_DONE.
static_assert(SQLITE_DONE == 101);

SqlStatement::SqlStatement(sqlite3* db, const char* sql) {
  if (!db || sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
    // sqlite3_finalize accepts a null handle, so this is harmless when preparing set none.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
  }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(m_stmt); }

sqlite3_stmt* SqlStatement::release() {
  sqlite3_stmt* stmt = m_stmt;
  m_stmt = nullptr;
  return stmt;
}

SqlStatement& SqlStatement::bind(int index, int value) {
  sqlite3_bind_int(m_stmt, index, value);
  return *this;
}

SqlStatement& SqlStatement::bind(int index, double value) {
  sqlite3_bind_double(m_stmt, index, value);
  return *this;
}

SqlStatement& SqlStatement::bind(int index, std::string_view text) {
  // A null pointer would bind NULL: an empty text stays a text.
  sqlite3_bind_text64(m_stmt, index, text.data() ? text.data() : "", text.size(),
                      SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

SqlStatement& SqlStatement::bindStaticBlob(int index, const void* data, int size) {
  sqlite3_bind_blob(m_stmt, index, data, size, SQLITE_STATIC);
  return *this;
}

int SqlStatement::step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }

void SqlStatement::reset() {
  // Clearing the bindings after the reset means the next use starts with every parameter NULL, not
  // the old values.
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
}

bool SqlStatement::isNull(int column) const {
  return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int SqlStatement::columnInt(int column) const { return sqlite3_column_int(m_stmt, column); }

double SqlStatement::columnDouble(int column) const {
  return sqlite3_column_double(m_stmt, column);
}

std::string SqlStatement::columnText(int column) const {
  const auto* text = sqlite3_column_text(m_stmt, column);
  if (!text) return {};
  // The length comes from sqlite3_column_bytes after the text call, so embedded zero bytes are
  // kept.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

const void* SqlStatement::columnBlob(int column, int* size) const {
  // A zero-length blob gives a null pointer with a size of 0.
  const void* data = sqlite3_column_blob(m_stmt, column);
  *size = sqlite3_column_bytes(m_stmt, column);
  return data;
}

bool execSql(sqlite3* db, const char* sql) {
  // A null connection reports failure without calling SQLite.
  return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
