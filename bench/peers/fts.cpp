/*
 * Uses a SQLite FTS5 table with the trigram tokenizer as a search peer. Build loads a page-text
 * file into a fresh database, one row per line. Open reopens a built database read-only, and
 * CountDocuments counts the rows that MATCH an expression. PeakBytes reads SQLite's memory
 * high-water mark. Build and Open each close any database already held in db_, and the destructor
 * closes the last one.
 */
#include "fts.h"

#include <sqlite3.h>

#include <fstream>

namespace {

// sqlite3_exec runs every statement in sql. The error names the SQL with SQLite's message, and
// sqlite3_free is a no-op when message is null.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    error = std::string(sql) + ": " + (message ? message : "failed");
    sqlite3_free(message);
    return false;
  }
  return true;
}

}  // namespace

FtsPeer::~FtsPeer() {
  if (db_) sqlite3_close(db_);
}

bool FtsPeer::Build(const std::filesystem::path& textFile, const std::filesystem::path& dbPath,
                    std::string& error) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  std::error_code ec;
  // Any earlier file is deleted, so the table is created in an empty database. ec swallows the
  // error when there is no file.
  std::filesystem::remove(dbPath, ec);
  if (sqlite3_open(dbPath.c_str(), &db_) != SQLITE_OK) {
    error = "cannot open " + dbPath.string();
    return false;
  }
  // Passing 1 resets the high-water mark, so PeakBytes measures from this build onward.
  sqlite3_memory_highwater(1);
  // The fastest settings a bulk load may use: no journal, no syncs.
  if (!Exec(db_, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", error) ||
      !Exec(db_, "CREATE VIRTUAL TABLE pages USING fts5(body, tokenize='trigram');", error) ||
      !Exec(db_, "BEGIN;", error)) {
    return false;
  }
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT INTO pages(rowid, body) VALUES(?, ?)", -1, &insert,
                         nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  std::ifstream in(textFile, std::ios::binary);
  if (!in) {
    sqlite3_finalize(insert);
    error = "cannot open " + textFile.string();
    return false;
  }
  std::string line;
  int64_t row = 0;
  while (std::getline(in, line)) {
    // Rowids start at 1, so line i (recordIndex i) is rowid i + 1.
    sqlite3_bind_int64(insert, 1, ++row);
    // SQLITE_STATIC uses line's bytes without copying. They are read only during the following
    // step, and getline changes line only after the reset.
    sqlite3_bind_text(insert, 2, line.data(), static_cast<int>(line.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      sqlite3_finalize(insert);
      return false;
    }
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  return Exec(db_, "COMMIT;", error);
}

bool FtsPeer::Open(const std::filesystem::path& dbPath, std::string& error) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = "cannot open " + dbPath.string();
    return false;
  }
  return true;
}

// The statement is prepared on every call, and SQLITE_TRANSIENT makes SQLite copy the expression.
// The result is -1 with error set when prepare or step fails.
int64_t FtsPeer::CountDocuments(const std::string& expression, std::string& error) {
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM pages WHERE pages MATCH ?", -1, &query,
                         nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return -1;
  }
  sqlite3_bind_text(query, 1, expression.data(), static_cast<int>(expression.size()),
                    SQLITE_TRANSIENT);
  int64_t count = -1;
  if (sqlite3_step(query) == SQLITE_ROW) {
    count = sqlite3_column_int64(query, 0);
  } else {
    error = sqlite3_errmsg(db_);
  }
  sqlite3_finalize(query);
  return count;
}

// Passing 0 reads the mark without resetting it; it covers all of SQLite's memory use in the
// process since the last reset.
int64_t FtsPeer::PeakBytes() const { return sqlite3_memory_highwater(0); }
