// What the index writers share: the variableNumber encoding of the postings
// and an output file that replaces its target only once it is whole. Private
// to the index.
#pragma once

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "file/writefile.h"

namespace indexwriting {

inline constexpr uint32_t kMaxVariableNumber = 4194303;
inline constexpr uint32_t kMaxPositionBytes = 65535;

inline size_t VariableNumberLength(uint32_t value) {
  return value < 0x80 ? 1 : value < 0x4000 ? 2 : 3;
}

// Writes value (at most kMaxVariableNumber) at out; returns the end.
inline uint8_t* PutVariableNumber(uint8_t* out, uint32_t value) {
  if (value < 0x80) {
    *out++ = static_cast<uint8_t>(value);
  } else if (value < 0x4000) {
    *out++ = static_cast<uint8_t>(0x80 | (value >> 8));
    *out++ = static_cast<uint8_t>(value & 0xFF);
  } else {
    *out++ = static_cast<uint8_t>(0xC0 | (value >> 16));
    *out++ = static_cast<uint8_t>((value >> 8) & 0xFF);
    *out++ = static_cast<uint8_t>(value & 0xFF);
  }
  return out;
}

// One store on a little-endian machine: the byte loop was not merged into
// one, and the pair files' tables are written with millions of these.
inline void PutLittleEndian32(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

inline void PutLittleEndian64(uint8_t* at, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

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
