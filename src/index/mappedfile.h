// CMappedFile: the small file layer the index reads its files through.
// A file is opened read-only and shared with nobody (POSIX: an exclusive,
// non-blocking flock, which also conflicts with a second open of the same
// file inside one process; Windows: share mode 0). It can be asked for its
// size, read at an offset, and mapped read-only as a whole; the mapping lasts
// until Unmap or Close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class CMappedFile {
 public:
  CMappedFile() = default;
  ~CMappedFile();
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  // Opens path for reading with an exclusive lock. On failure the file is
  // closed and error names the file and the cause.
  bool Open(const std::filesystem::path& path, std::string& error);
  // Unmaps and closes; harmless when nothing is open.
  void Close();
  bool IsOpen() const;

  // Size of the open file in bytes.
  bool Size(uint64_t& size, std::string& error) const;
  // Reads exactly length bytes from offset into buffer; a short read fails.
  bool ReadAt(uint64_t offset, void* buffer, size_t length, std::string& error) const;

  // Maps the whole file read-only. An empty file maps to no bytes (Data() is
  // null, MappedSize() is 0) and succeeds.
  bool Map(std::string& error);
  void Unmap();
  const unsigned char* Data() const { return data_; }
  size_t MappedSize() const { return mappedSize_; }

 private:
  std::string Describe(const char* what) const;

  std::string name_;
#ifdef _WIN32
  void* handle_ = nullptr;   // HANDLE of the file, INVALID_HANDLE_VALUE when closed
  void* mapping_ = nullptr;  // HANDLE of the file mapping
#else
  int fd_ = -1;
#endif
  const unsigned char* data_ = nullptr;
  size_t mappedSize_ = 0;
};
