// SQLite FTS5 with the trigram tokenizer, in process: one row per page of a
// page-text file, the rowid being the page's recordIndex + 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;

class FtsPeer {
 public:
  FtsPeer() = default;
  ~FtsPeer();
  FtsPeer(const FtsPeer&) = delete;
  FtsPeer& operator=(const FtsPeer&) = delete;

  // Builds the database at dbPath (replaced) from textFile. False with a
  // message.
  bool Build(const std::filesystem::path& textFile, const std::filesystem::path& dbPath,
             std::string& error);
  // Opens a database Build made. False with a message.
  bool Open(const std::filesystem::path& dbPath, std::string& error);
  // Number of rows matching expression; -1 with a message on failure.
  int64_t CountDocuments(const std::string& expression, std::string& error);
  // Peak bytes SQLite allocated since the database was opened.
  int64_t PeakBytes() const;

 private:
  sqlite3* db_ = nullptr;
};
