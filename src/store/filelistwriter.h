// CFileListWriter: writes a document store that CFileList reads (the format is
// written down in filelist.cpp). Used by the collection builder and by tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

class CFileListWriter {
 public:
  CFileListWriter() = default;
  ~CFileListWriter();
  CFileListWriter(const CFileListWriter&) = delete;
  CFileListWriter& operator=(const CFileListWriter&) = delete;

  // Starts directory/base + "-fl.h" and "-fl.cnt"; nameWidth in 1..260. Both
  // are written as <path>.part and renamed over the store files only when
  // Finish succeeds; a writer that fails or is destroyed unfinished removes
  // its .part files and leaves the previous store as it was.
  bool Create(const std::filesystem::path& directory, std::u16string_view base, int32_t nameWidth,
              std::string& error);
  // Appends the next record (its recordIndex is the number of records added
  // before). The name must fit in nameWidth - 1 bytes.
  bool Add(std::string_view name, std::string_view document, std::string& error);
  // Writes headerValue, closes both files; false on any write error.
  bool Finish(int32_t headerValue, std::string& error);

 private:
  // Closes both files and removes their .part files.
  void CloseFiles();

  std::FILE* header_ = nullptr;
  std::FILE* content_ = nullptr;
  std::filesystem::path headerPath_;  // the store files being replaced
  std::filesystem::path contentPath_;
  int32_t nameWidth_ = 0;
  uint64_t contentSize_ = 0;  // bytes written to the content file so far
  bool failed_ = false;       // a write failed; Add and Finish refuse from then on
};
