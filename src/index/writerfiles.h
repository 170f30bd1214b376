// What the index writers share: an output file that replaces its target only once it is whole. Private
// to the index.
#pragma once

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "file/writefile.h"
#include "index/indexformat.h"

namespace indexwriting {

// The encodings come from the format (indexformat.h).
using ::kMaxPositionBytes;
using ::kMaxVariableNumber;
using ::PutLittleEndian32;
using ::PutLittleEndian64;
using ::PutVariableNumber;
using ::VariableNumberLength;

// Bytes being gathered for a file. Growing leaves the new bytes as they
// come (they are written right after), and goes through realloc, which can
// move a large block by remapping its pages instead of copying them: a
// vector cleared every new byte, and the writers grow millions of these.
class GrowingBytes {
 public:
  GrowingBytes() = default;
  GrowingBytes(const GrowingBytes&) = delete;
  GrowingBytes& operator=(const GrowingBytes&) = delete;
  GrowingBytes(GrowingBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ~GrowingBytes() { std::free(data_); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  uint8_t& operator[](size_t at) { return data_[at]; }
  uint8_t operator[](size_t at) const { return data_[at]; }

  // Shrinking keeps the memory; growing may move the bytes.
  void resize(size_t size) {
    if (size > capacity_) {
      const size_t capacity = std::max(size, std::max<size_t>(2 * capacity_, 16));
      void* grown = std::realloc(data_, capacity);
      if (!grown) throw std::bad_alloc();
      data_ = static_cast<uint8_t*>(grown);
      capacity_ = capacity;
    }
    size_ = size;
  }
  void clear() { size_ = 0; }

  void Append(const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    const size_t at = size_;
    resize(at + count);
    std::memcpy(data_ + at, bytes, count);
  }

  void EraseFront(size_t count) {
    if (count == 0) return;
    std::memmove(data_, data_ + count, size_ - count);
    size_ -= count;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A file written through stdio with its errors turned into text. The bytes go
// to path + ".part" in the same folder, which Close renames over path: a
// reader that has the old file mapped keeps its inode, and a failed write
// leaves the old file as it was (the .part file is removed).
class OutputFile {
 public:
  bool Open(const std::filesystem::path& path, std::string& error) {
    path_ = path;
    part_ = path;
    part_ += ".part";
    file_ = OpenFileForWriting(part_);
    if (!file_) {
      error = "cannot create " + part_.string() + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  bool Write(const void* data, size_t size, std::string& error) {
    if (size == 0) return true;
    if (std::fwrite(data, 1, size, file_) != size) {
      error = "cannot write " + part_.string() + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  bool Close(std::string& error) {
    std::FILE* file = file_;
    file_ = nullptr;
    if (!file) return false;
    std::error_code ec;
    if (std::fclose(file) != 0) {
      error = "cannot write " + part_.string() + ": " + std::strerror(errno);
      std::filesystem::remove(part_, ec);
      return false;
    }
    std::filesystem::rename(part_, path_, ec);
    if (ec) {
      error = "cannot replace " + path_.string() + ": " + ec.message();
      std::filesystem::remove(part_, ec);
      return false;
    }
    return true;
  }
  ~OutputFile() {
    if (file_) {
      std::fclose(file_);
      std::error_code ec;
      std::filesystem::remove(part_, ec);
    }
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path part_;
  std::FILE* file_ = nullptr;
};

}  // namespace indexwriting
