/*
 * Implements CMappedFile twice, for Win32 and for POSIX, behind the same members. Open takes a
 * read-only file held exclusively and records its name for Describe, which prefixes every error
 * text. Size, ReadAt and Map all need an open file. Map replaces any earlier mapping and keeps it
 * until Unmap, which Close also runs, so a Data() pointer is valid only until either call.
 */
#include "index/mappedfile.h"

#include <cerrno>
#include <cstring>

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

// Closing also releases the exclusive hold on the file.
CMappedFile::~CMappedFile() { Close(); }

std::string CMappedFile::Describe(const char* what) const { return name_ + ": " + what; }

#ifdef _WIN32

namespace {

// Turns the thread's last Win32 error into text and trims the line break the system message ends
// with. If the system has no message, it gives the numeric code instead.
std::string LastErrorText() {
  DWORD code = GetLastError();
  char text[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = '\0';
  return n > 0 ? std::string(text) : "error " + std::to_string(code);
}

}  // namespace

bool CMappedFile::Open(const std::filesystem::path& path, std::string& error) {
  // Closing first releases any file and lock this object already holds, so it can reopen the same
  // path without its own hold refusing it.
  Close();
  name_ = path.string();
  // Share mode 0: no other opener gets the file while we hold it.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // A sharing violation means another handle holds the file, and it gets a readable message
    // instead of the system text.
    error = Describe(code == ERROR_SHARING_VIOLATION ? "in use by another program"
                                                     : LastErrorText().c_str());
    return false;
  }
  handle_ = h;
  return true;
}

void CMappedFile::Close() {
  Unmap();
  if (handle_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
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
    // The offset goes into the OVERLAPPED, split into its low and high 32 bits, so each read names
    // its own position.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // ReadFile takes a DWORD count, so a long read goes in pieces of at most 1 GiB; a 3 GiB read
    // takes three calls.
    DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), out, chunk, &got, &at)) {
      error = Describe(LastErrorText().c_str());
      return false;
    }
    // Zero bytes read means the end of the file; without this check the loop would never finish.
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

bool CMappedFile::Map(std::string& error) {
  Unmap();
  uint64_t size = 0;
  if (!Size(size, error)) return false;
  // An empty file cannot be mapped, so it succeeds without a view and Data() stays null.
  if (size == 0) return true;
  // Where size_t is narrower than 64 bits, a larger file cannot fit in one view.
  if (size > SIZE_MAX) {
    error = Describe("too large to map");
    return false;
  }
  HANDLE mapping =
      CreateFileMappingW(static_cast<HANDLE>(handle_), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    error = Describe(("cannot create a mapping: " + LastErrorText()).c_str());
    return false;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    error = Describe(("cannot map a view: " + LastErrorText()).c_str());
    // The mapping is closed here because mapping_ does not record it yet.
    CloseHandle(mapping);
    return false;
  }
  mapping_ = mapping;
  data_ = static_cast<const unsigned char*>(view);
  mappedSize_ = static_cast<size_t>(size);
  return true;
}

void CMappedFile::Unmap() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  if (mapping_ != nullptr) CloseHandle(static_cast<HANDLE>(mapping_));
  data_ = nullptr;
  mapping_ = nullptr;
  mappedSize_ = 0;
}

#else  // POSIX

bool CMappedFile::Open(const std::filesystem::path& path, std::string& error) {
  Close();
  name_ = path.string();
  // O_NONBLOCK: a FIFO in the file's place must not hang the open; regular
  // files read as usual.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = Describe(std::strerror(errno));
    return false;
  }
  // Shared with nobody: a second opener (another process, or another open of
  // the same file here) fails at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved before close can change it.
    int code = errno;
    ::close(fd);
    error = Describe(code == EWOULDBLOCK ? "in use by another program" : std::strerror(code));
    return false;
  }
  struct stat info;
  // Only regular files pass, which also refuses the FIFO that the nonblocking open let through.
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
  if (fd_ >= 0) {
    ::close(fd_);  // closing the descriptor releases the lock
    fd_ = -1;
  }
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
    // pread may return fewer bytes than asked, so the loop continues from where it stopped.
    ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
    if (got < 0) {
      // A read interrupted by a signal is retried.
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

bool CMappedFile::Map(std::string& error) {
  Unmap();
  uint64_t size = 0;
  if (!Size(size, error)) return false;
  if (size == 0) return true;
  if (size > SIZE_MAX) {
    error = Describe("too large to map");
    return false;
  }
  void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) {
    error = Describe((std::string("cannot map: ") + std::strerror(errno)).c_str());
    return false;
  }
  data_ = static_cast<const unsigned char*>(view);
  mappedSize_ = static_cast<size_t>(size);
  return true;
}

void CMappedFile::Unmap() {
  // munmap needs the mapped length, which is why mappedSize_ is kept; the cast drops the const
  // that munmap's void* parameter cannot take.
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), mappedSize_);
  data_ = nullptr;
  mappedSize_ = 0;
}

#endif
