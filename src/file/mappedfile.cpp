/*
 * Opens folders and read-only files behind one interface on Windows and POSIX. CFolder holds an
 * open folder, so that files can be opened through it; on POSIX it also takes a shared flock, and
 * IsCurrent tells whether the path still names the held folder. CMappedFile opens a regular file,
 * then reads it whole, reads at offsets, or maps it read-only. The shared half checks sizes and
 * wraps errors with Describe, while the platform halves make the system calls. Every Open closes
 * first and Close unmaps before closing, so an object can be reused.
 */
#include "file/mappedfile.h"

#include "file/utf8path.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Gives fixed words for a sharing violation and for a missing file; otherwise it gives the system
// message without its trailing newline, return or full stop, or "error <code>" when there is no
// message.
std::string LastErrorText(DWORD code) {
  if (code == ERROR_SHARING_VIOLATION) return "in use by another program";
  // The same words as the POSIX branch, whatever the system's language.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    return "No such file or directory";
  char text[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  // Example: "Access is denied.\r\n" becomes "Access is denied".
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) {
    text[--n] = '\0';
  }
  return n > 0 ? std::string(text) : "error " + std::to_string(code);
}

// A missing file and a missing folder both count as not found.
bool IsNotFound(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }
#endif

}  // namespace

// ---- CFolder -------------------------------------------------------------

CFolder::~CFolder() { Close(); }

#ifdef _WIN32

// On failure the object stays closed, with path_ already set to the new path and error naming it.
bool CFolder::Open(const std::filesystem::path& path, std::string& error) {
  Close();
  path_ = path;
  // No delete sharing: nobody renames or removes the folder while it is held.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = PathToUtf8(path) + ": " + LastErrorText(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // FILE_FLAG_BACKUP_SEMANTICS also lets CreateFileW open plain files, so the directory attribute
  // is checked here.
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(h);
    error = PathToUtf8(path) + ": not a folder";
    return false;
  }
  handle_ = h;
  return true;
}

void CFolder::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

bool CFolder::IsOpen() const { return handle_ != nullptr; }

// A held folder cannot be renamed or removed, so it is always the current one.
bool CFolder::IsCurrent() const { return handle_ != nullptr; }
// On Windows, holding the handle is taken to mean the folder exists.
bool CFolder::Exists() const { return handle_ != nullptr; }

#else  // POSIX

// O_DIRECTORY makes the open of a non-folder fail with ENOTDIR, which is reported as "not a
// folder"; EINTR retries the open.
bool CFolder::Open(const std::filesystem::path& path, std::string& error) {
  Close();
  path_ = path;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = PathToUtf8(path) + ": " + (errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    return false;
  }
  // The shared lock marks the folder as in use; a builder takes it
  // exclusively only to remove a folder that nobody reads any more.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    // With LOCK_NB, an exclusive holder makes flock fail at once with EWOULDBLOCK instead of
    // waiting.
    error =
        PathToUtf8(path) + ": " +
        (code == EWOULDBLOCK ? "being removed by a build that replaced it" : std::strerror(code));
    return false;
  }
  fd_ = fd;
  return true;
}

void CFolder::Close() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
  fd_ = -1;
}

bool CFolder::IsOpen() const { return fd_ >= 0; }

bool CFolder::Exists() const {
  struct stat held;
  // A link count of 0 on the held descriptor means the folder was removed while it was held.
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && held.st_nlink > 0;
}

// True only while the held folder still exists and path_ still names it, on the same device and
// inode; a folder renamed away, or another folder put in its place, gives false.
bool CFolder::IsCurrent() const {
  struct stat held;
  struct stat named;
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && held.st_nlink > 0 &&
         ::stat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

#endif

// ---- CMappedFile: the parts every platform shares --------------------------

CMappedFile::~CMappedFile() { Close(); }

// name_ is set before the open, so it holds the new name even when the open fails.
bool CMappedFile::Open(const std::filesystem::path& path, std::string& error) {
  Close();
  name_ = PathToUtf8(path);
  return OpenNative(nullptr, path, error);
}

bool CMappedFile::Open(const CFolder& folder, const std::filesystem::path& name,
                       std::string& error) {
  Close();
  // On POSIX the file is opened relative to the folder's descriptor; on Windows it is opened by
  // the joined path.
  name_ = PathToUtf8(folder.Path() / name);
  if (!folder.IsOpen()) {
    error = Describe("its folder is not open");
    return false;
  }
  return OpenNative(&folder, name, error);
}

bool CMappedFile::ReadAll(std::string& bytes, std::string& error) const {
  uint64_t size = 0;
  if (!Size(size, error)) return false;
  try {
    // A size too large for a string, or a failed allocation, is reported as too large. bytes is
    // swapped in only after a full read, so on any failure it keeps its old contents.
    if (size > bytes.max_size()) throw std::bad_alloc();
    std::string whole(static_cast<size_t>(size), '\0');
    if (!ReadAt(0, whole.data(), whole.size(), error)) return false;
    bytes.swap(whole);
  } catch (const std::bad_alloc&) {
    error = Describe("too large to read into memory");
    return false;
  }
  return true;
}

bool CMappedFile::Map(std::string& error) {
  Unmap();
  uint64_t size = 0;
  if (!Size(size, error)) return false;
  // An empty file succeeds with no view: data_ stays null and mappedSize_ stays 0.
  if (size == 0) return true;
  // This only matters where size_t is narrower than 64 bits.
  if (size > SIZE_MAX) {
    error = Describe("too large to map");
    return false;
  }
  if (!MapNative(static_cast<size_t>(size), error)) return false;
  // mappedSize_ is set only after MapNative succeeds, because Unmap uses it as the length.
  mappedSize_ = static_cast<size_t>(size);
  return true;
}

// ---- CMappedFile: platform halves -------------------------------------------

#ifdef _WIN32

bool CMappedFile::OpenNative(const CFolder* folder, const std::filesystem::path& path,
                             std::string& error) {
  notFound_ = false;
  const std::filesystem::path full = folder != nullptr ? folder->Path() / path : path;
  // With FILE_SHARE_READ alone, others may read the file but cannot open it for writing while it
  // is held.
  HANDLE h = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    notFound_ = IsNotFound(code);
    error = Describe(LastErrorText(code));
    return false;
  }
  // Pipes, consoles and other non-disk handles are refused.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    error = Describe("not a regular file");
    return false;
  }
  handle_ = h;
  return true;
}

void CMappedFile::Close() {
  Unmap();
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

bool CMappedFile::IsOpen() const { return handle_ != nullptr; }

bool CMappedFile::Size(uint64_t& size, std::string& error) const {
  LARGE_INTEGER value;
  if (handle_ == nullptr || !GetFileSizeEx(static_cast<HANDLE>(handle_), &value)) {
    error = Describe("cannot read the file size");
    return false;
  }
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool CMappedFile::ReadAt(uint64_t offset, void* buffer, size_t length, std::string& error) const {
  if (handle_ == nullptr) {
    error = Describe("not open");
    return false;
  }
  auto* out = static_cast<char*>(buffer);
  while (length > 0) {
    OVERLAPPED at = {};
    // The offset travels in OVERLAPPED as low and high 32-bit halves, so each read names its own
    // position.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // ReadFile takes a DWORD length, so reads go in chunks of at most 0x40000000 bytes (1 GiB); a
    // 3 GiB read takes three calls.
    const DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), out, chunk, &got, &at)) {
      const DWORD code = GetLastError();
      error = Describe(code == ERROR_HANDLE_EOF ? "the file ends early" : LastErrorText(code));
      return false;
    }
    // Reading zero bytes before length is met means the file ended early.
    if (got == 0) {
      error = Describe("the file ends early");
      return false;
    }
    out += got;
    offset += got;
    length -= got;
  }
  return true;
}

bool CMappedFile::MapNative(size_t, std::string& error) {
  HANDLE mapping =
      CreateFileMappingW(static_cast<HANDLE>(handle_), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    error = Describe("cannot create a mapping: " + LastErrorText(GetLastError()));
    return false;
  }
  // Zero sizes and offsets map the whole file from its start.
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    error = Describe("cannot map a view: " + LastErrorText(GetLastError()));
    // The mapping handle is closed when the view fails, so Unmap has nothing to release.
    CloseHandle(mapping);
    return false;
  }
  mapping_ = mapping;
  data_ = static_cast<const unsigned char*>(view);
  return true;
}

void CMappedFile::Unmap() {
  // Both steps check for null, so Unmap does nothing on an object that was never mapped.
  if (data_ != nullptr) UnmapViewOfFile(data_);
  if (mapping_ != nullptr) CloseHandle(static_cast<HANDLE>(mapping_));
  data_ = nullptr;
  mapping_ = nullptr;
  mappedSize_ = 0;
}

#else  // POSIX

bool CMappedFile::OpenNative(const CFolder* folder, const std::filesystem::path& path,
                             std::string& error) {
  notFound_ = false;
  // O_NONBLOCK: a FIFO in the file's place must not hang the open; regular
  // files read as usual.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  int fd;
  do {
    // With a folder, the name is resolved against its held descriptor, so a folder renamed after
    // it was opened still gives its own files.
    fd = folder != nullptr ? ::openat(folder->fd_, path.c_str(), flags)
                           : ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Only ENOENT sets notFound_; permission and other errors do not.
    notFound_ = errno == ENOENT;
    error = Describe(std::strerror(errno));
    return false;
  }
  struct stat info;
  // fstat checks the file that was actually opened, so folders, FIFOs and devices are refused.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = Describe("not a regular file");
    return false;
  }
  fd_ = fd;
  return true;
}

void CMappedFile::Close() {
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool CMappedFile::IsOpen() const { return fd_ >= 0; }

bool CMappedFile::Size(uint64_t& size, std::string& error) const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
    error = Describe("cannot read the file size");
    return false;
  }
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool CMappedFile::ReadAt(uint64_t offset, void* buffer, size_t length, std::string& error) const {
  if (fd_ < 0) {
    error = Describe("not open");
    return false;
  }
  auto* out = static_cast<char*>(buffer);
  while (length > 0) {
    // pread takes a signed off_t, so offsets above INT64_MAX are reported as an early end.
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
      error = Describe("the file ends early");
      return false;
    }
    const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
    if (got < 0) {
      // An interrupted read is retried from the same offset.
      if (errno == EINTR) continue;
      error = Describe(std::strerror(errno));
      return false;
    }
    if (got == 0) {
      error = Describe("the file ends early");
      return false;
    }
    out += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<size_t>(got);
  }
  return true;
}

bool CMappedFile::MapNative(size_t size, std::string& error) {
  void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) {
    error = Describe(std::string("cannot map: ") + std::strerror(errno));
    return false;
  }
  data_ = static_cast<const unsigned char*>(view);
  return true;
}

void CMappedFile::Unmap() {
  // munmap needs the mapped length, which is why mappedSize_ is kept.
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), mappedSize_);
  data_ = nullptr;
  mappedSize_ = 0;
}

#endif
