// Writes the document store that CFileList reads: the header file (a 268-byte
// prefix and one fixed-size record per document) and the scrambled content
// file. The format itself is written down in filelist.cpp.
#include "store/filelistwriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <system_error>

#include "file/writefile.h"
#include "store/filelist.h"

namespace {

// The upper bound keeps a record (name field plus two 4-byte fields) within the record buffer in
// Add, which is sized kMaxNameWidth + 8.
constexpr int32_t kMaxNameWidth = 260;
constexpr size_t kReservedSize = 260;
// Content offsets and lengths are stored as 32-bit fields, so the content file may hold at most
// 0xFFFFFFFF bytes in total.
constexpr uint64_t kMaxContentSize = 0xFFFFFFFFull;  // record offsets are 32-bit
constexpr size_t kChunkSize = 64 * 1024;

void PutLittleEndian32(unsigned char* out, uint32_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}

std::string SystemError() { return std::strerror(errno); }

// The file actually written: the store path with ".part" appended; Finish renames it onto the
// store path.
std::filesystem::path PartPath(const std::filesystem::path& path) {
  std::filesystem::path part = path;
  part += ".part";
  return part;
}

// directory/base + suffix as a platform path; false when the name cannot be
// converted or the path is longer than the platform allows.
bool StorePath(const std::filesystem::path& directory, std::u16string_view base,
               std::u16string_view suffix, std::filesystem::path& path, std::string& error) {
  try {
    std::u16string name(base);
    name += suffix;
    path = directory / std::filesystem::path(name);
  } catch (const std::exception& e) {
    error = std::string("store file name cannot be converted to a path: ") + e.what();
    return false;
  }
  // Compares the length in native path characters, after the directory is joined, so an over-long
  // result is refused before any file is opened.
  if (path.native().size() >= PATH_MAX) {
    error = "store file path is longer than the platform allows: " + path.string();
    return false;
  }
  return true;
}

}  // namespace

// After a successful or failed Finish both pointers are null, so this removes nothing; only an
// unfinished writer's .part files are deleted here.
CFileListWriter::~CFileListWriter() { CloseFiles(); }

void CFileListWriter::CloseFiles() {
  std::error_code ec;
  if (header_ != nullptr) {
    std::fclose(header_);
    // The error code absorbs a failed remove, so a missing .part file is not an error.
    std::filesystem::remove(PartPath(headerPath_), ec);
  }
  if (content_ != nullptr) {
    std::fclose(content_);
    std::filesystem::remove(PartPath(contentPath_), ec);
  }
  header_ = nullptr;
  content_ = nullptr;
}

bool CFileListWriter::Create(const std::filesystem::path& directory, std::u16string_view base,
                             int32_t nameWidth, std::string& error) {
  CloseFiles();
  // Each early return below leaves failed_ set, so Add and Finish refuse a writer whose Create did
  // not complete.
  failed_ = true;  // until Create has succeeded
  contentSize_ = 0;
  if (nameWidth < 1 || nameWidth > kMaxNameWidth) {
    error = "name width " + std::to_string(nameWidth) + " is outside 1..260";
    return false;
  }
  if (!StorePath(directory, base, kStoreHeaderSuffix, headerPath_, error) ||
      !StorePath(directory, base, kStoreContentSuffix, contentPath_, error)) {
    return false;
  }
  const std::filesystem::path headerPath = PartPath(headerPath_);
  const std::filesystem::path contentPath = PartPath(contentPath_);
  header_ = OpenFileForWriting(headerPath);
  if (header_ == nullptr) {
    error = "cannot create " + headerPath.string() + ": " + SystemError();
    return false;
  }
  content_ = OpenFileForWriting(contentPath);
  if (content_ == nullptr) {
    error = "cannot create " + contentPath.string() + ": " + SystemError();
    CloseFiles();
    return false;
  }
  // headerValue (rewritten by Finish), nameWidth, the zeroed reserved bytes.
  unsigned char prefix[8 + kReservedSize] = {};
  // Bytes 0..3 stay zero as a placeholder for headerValue, bytes 4..7 hold nameWidth and the
  // remaining 260 bytes stay zero, giving the 268-byte prefix.
  PutLittleEndian32(prefix + 4, static_cast<uint32_t>(nameWidth));
  if (std::fwrite(prefix, 1, sizeof prefix, header_) != sizeof prefix) {
    error = "cannot write " + headerPath.string() + ": " + SystemError();
    CloseFiles();
    return false;
  }
  nameWidth_ = nameWidth;
  failed_ = false;
  return true;
}

bool CFileListWriter::Add(std::string_view name, std::string_view document, std::string& error) {
  if (header_ == nullptr || content_ == nullptr || failed_) {
    error = "the store is not being written (Create failed, or a write failed before)";
    return false;
  }
  // One byte of the name field is always left zero, so the name ends in a NUL; with nameWidth 100
  // a name may use at most 99 bytes.
  if (name.size() > static_cast<size_t>(nameWidth_ - 1)) {
    error = "record name of " + std::to_string(name.size()) + " bytes does not fit in " +
            std::to_string(nameWidth_ - 1) + " bytes: " + std::string(name);
    return false;
  }
  if (name.find('\0') != std::string_view::npos) {
    error = "record name holds a NUL byte";
    return false;
  }
  // Written as a subtraction so the sum cannot overflow; contentSize_ never exceeds
  // kMaxContentSize, so the difference cannot wrap.
  if (document.size() > kMaxContentSize - contentSize_) {
    error = "content file would grow beyond 4 GiB";
    return false;
  }

  // Scrambling goes through a 64 KiB buffer, so a document is never copied whole; a large document
  // is written in several fwrite calls.
  unsigned char chunk[kChunkSize];
  for (size_t done = 0; done < document.size();) {
    const size_t count = std::min(kChunkSize, document.size() - done);
    for (size_t k = 0; k < count; ++k) {
      chunk[k] = static_cast<unsigned char>(document[done + k]) ^ kScrambleConstant;
    }
    if (std::fwrite(chunk, 1, count, content_) != count) {
      error = "cannot write the content file: " + SystemError();
      failed_ = true;
      return false;
    }
    done += count;
  }
  // Only counted once every chunk is written; a failed chunk sets failed_ instead, and the writer
  // takes no more records.
  contentSize_ += document.size();

  unsigned char record[kMaxNameWidth + 8] = {};
  std::memcpy(record, name.data(), name.size());
  // The stored offset is contentSize_ after this document, the position where it ends: a first
  // document of 10 bytes records 10 and length 10, a following 5-byte one records 15 and 5.
  PutLittleEndian32(record + nameWidth_, static_cast<uint32_t>(contentSize_));
  PutLittleEndian32(record + nameWidth_ + 4, static_cast<uint32_t>(document.size()));
  const size_t recordSize = static_cast<size_t>(nameWidth_) + 8;
  if (std::fwrite(record, 1, recordSize, header_) != recordSize) {
    error = "cannot write the header file: " + SystemError();
    failed_ = true;
    return false;
  }
  return true;
}

bool CFileListWriter::Finish(int32_t headerValue, std::string& error) {
  if (header_ == nullptr || content_ == nullptr || failed_) {
    error = "the store is not being written (Create failed, or a write failed before)";
    CloseFiles();
    return false;
  }
  unsigned char value[4];
  PutLittleEndian32(value, static_cast<uint32_t>(headerValue));
  // Seeks back to overwrite the zero placeholder written by Create with headerValue; the chain
  // stops at the first failing step.
  bool ok = std::fseek(header_, 0, SEEK_SET) == 0 && std::fwrite(value, 1, 4, header_) == 4 &&
            std::fflush(header_) == 0 && std::fflush(content_) == 0;
  if (!ok) error = "cannot write the store: " + SystemError();
  // fclose reports errors of the last buffered writes too.
  const bool headerClosed = std::fclose(header_) == 0;
  const bool contentClosed = std::fclose(content_) == 0;
  header_ = nullptr;
  content_ = nullptr;
  // A close failure is reported only when nothing failed before, so the first error message is the
  // one kept.
  if (ok && !(headerClosed && contentClosed)) {
    error = "cannot close the store files: " + SystemError();
    ok = false;
  }
  // Only a complete store replaces the old one.
  std::error_code ec;
  if (ok) {
    // The header is renamed first, then the content file; the loop stops at the first failed
    // rename.
    for (const std::filesystem::path* path : {&headerPath_, &contentPath_}) {
      std::filesystem::rename(PartPath(*path), *path, ec);
      if (ec) {
        error = "cannot replace " + path->string() + ": " + ec.message();
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    // Removes whatever .part files remain; for one already renamed the remove just fails into ec,
    // which is ignored.
    std::filesystem::remove(PartPath(headerPath_), ec);
    std::filesystem::remove(PartPath(contentPath_), ec);
  }
  // Set on every path, success included, so any later Add or Finish is refused.
  failed_ = true;  // a finished writer takes no more records
  return ok;
}
