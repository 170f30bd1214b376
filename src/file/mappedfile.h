// The engine's one file layer: every file the engine reads (the document
// store, the index sets, the variant file) is opened through CMappedFile,
// either by path or by name inside a CFolder.
//
// One error convention: every operation that can fail returns false and sets
// its error argument to "<path>: <cause>". Objects whose own interface only
// answers true or false (CFileList, CIndex) keep the text of their last
// failure for their callers (LastError), so a program can show its fixed
// message and still name the reason.
//
// Files are opened read-only and shared: any number of readers, in this
// process or in others, may hold the same files at once. A collection folder
// is held as a CFolder so that all files of one collection come from the same
// folder even when a builder exchanges the folder meanwhile:
//   POSIX    the folder's descriptor (files are opened relative to it) with a
//            shared flock, which tells a builder that the folder is still in
//            use;
//   Windows  a handle of the folder opened without delete sharing, so the
//            folder cannot be renamed or removed while it is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class CFolder {
 public:
  CFolder() = default;
  ~CFolder();
  CFolder(const CFolder&) = delete;
  CFolder& operator=(const CFolder&) = delete;

  bool Open(const std::filesystem::path& path, std::string& error);
  void Close();
  bool IsOpen() const;
  const std::filesystem::path& Path() const { return path_; }
  // Whether the held folder is still the one at Path(): false once it has
  // been moved away, replaced or removed.
  bool IsCurrent() const;
  // Whether the held folder still exists somewhere (it may have been moved).
  bool Exists() const;

 private:
  friend class CMappedFile;
  std::filesystem::path path_;
#ifdef _WIN32
  void* handle_ = nullptr;  // HANDLE of the folder
#else
  int fd_ = -1;
#endif
};

class CMappedFile {
 public:
  CMappedFile() = default;
  ~CMappedFile();
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  // Opens a regular file for reading (anything else, a FIFO or a directory,
  // is refused without waiting on it). On failure the file is closed and
  // error names the file and the cause; NotFound() tells whether it did not
  // exist.
  bool Open(const std::filesystem::path& path, std::string& error);
  // Opens the file name inside folder.
  bool Open(const CFolder& folder, const std::filesystem::path& name, std::string& error);
  // Unmaps and closes; harmless when nothing is open.
  void Close();
  bool IsOpen() const;
  bool NotFound() const { return notFound_; }
  const std::string& Name() const { return name_; }

  // Size of the open file in bytes.
  bool Size(uint64_t& size, std::string& error) const;
  // Reads exactly length bytes from offset into buffer; a short read fails.
  // Reads do not move any shared position: they may come in any order.
  bool ReadAt(uint64_t offset, void* buffer, size_t length, std::string& error) const;
  // Replaces bytes with the whole file.
  bool ReadAll(std::string& bytes, std::string& error) const;

  // Maps the whole file read-only. An empty file maps to no bytes (Data() is
  // null, MappedSize() is 0) and succeeds.
  bool Map(std::string& error);
  void Unmap();
  const unsigned char* Data() const { return data_; }
  size_t MappedSize() const { return mappedSize_; }

 private:
  std::string Describe(const std::string& cause) const { return name_ + ": " + cause; }
  // The platform halves of Open and Map.
  bool OpenNative(const CFolder* folder, const std::filesystem::path& path, std::string& error);
  bool MapNative(size_t size, std::string& error);

  std::string name_;
  bool notFound_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;   // HANDLE of the file
  void* mapping_ = nullptr;  // HANDLE of the file mapping
#else
  int fd_ = -1;
#endif
  const unsigned char* data_ = nullptr;
  size_t mappedSize_ = 0;
};
