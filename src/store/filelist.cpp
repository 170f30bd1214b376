// The document store: opening the two store files, reading records and
// documents, and finding a record by the page number in its name.
//
// Both files are named from a directory and a base name:
//   header  = directory / (base + "-fl.h")
//   content = directory / (base + "-fl.cnt")
// Each path must fit in the platform's path limit (PATH_MAX bytes, NUL
// included). All integers are little-endian.
//
//   header      = headerValue nameWidth reserved record*
//   headerValue = int32                 ; carried, given no meaning here
//   nameWidth   = int32                 ; W, in 1..260
//   reserved    = 260 * byte            ; carried, not interpreted
//   record      = name end length       ; record i at 268 + i * (W + 8)
//   name        = W * byte              ; text up to the first NUL, NUL-padded
//   end         = uint32                ; content offset just past the document
//   length      = uint32                ; document size in bytes
//
//   content     = byte*                 ; every byte XORed with kScrambleConstant
//
// The number of records is (header size - 268) / (W + 8), whole records only,
// with the sizes taken when the files are opened; a header shorter than 268
// bytes is damaged. Either file being anything but a regular file (a FIFO, a
// device, a directory) makes Open fail without waiting on it. A read that the
// file ends before fails. The document of a record is the
// content bytes [end - length, end); a record whose range does not lie wholly
// inside the content file is damaged and is not read. Documents may lie in any
// order and with gaps; they are reached only through their records.
//
// Document number of a name: the text after its last '\' up to the last '.'
// that follows it (at most 11 characters of it), read as a decimal integer:
// leading white space and one sign are taken, reading stops at the first
// non-digit, a text without leading digits reads 0, and a value outside the
// 32-bit range is held at the nearest limit. A name without a '\', or without
// a '.' after its last '\', has no document number.
#include "store/filelist.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int64_t kPrefixSize = 268;  // headerValue, nameWidth, reserved
constexpr int32_t kMaxNameWidth = 260;
constexpr size_t kMaxNumberText = 11;
constexpr size_t kScanBlockSize = 16 * 1024;  // bytes of records read at once by FindByNumber
constexpr size_t kNamePieceSize = 256 * 1024;  // by GetRecordNames

uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads count bytes at offset without moving any shared file position; false
// on an error or when the file ends first.
bool ReadAt(std::FILE* file, int64_t offset, void* out, size_t count) {
  if (offset < 0) return false;
  const int descriptor = ::fileno(file);
  char* bytes = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t got = ::pread(descriptor, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

// The current size of an open file, or -1.
int64_t FileSize(std::FILE* file) {
  struct stat status;
  if (::fstat(::fileno(file), &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

// XORs every byte with the scramble constant, eight bytes at a time.
void Descramble(char* bytes, size_t count) {
  constexpr uint64_t kWideConstant = 0x0101010101010101ull * kScrambleConstant;
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + k, 8);
    word ^= kWideConstant;
    std::memcpy(bytes + k, &word, 8);
  }
  for (; k < count; ++k) {
    bytes[k] = static_cast<char>(static_cast<unsigned char>(bytes[k]) ^ kScrambleConstant);
  }
}

// directory/base + suffix as a platform path; false when the name cannot be
// converted or the path does not fit in the platform's path limit.
bool StorePath(const std::filesystem::path& directory, std::u16string_view base,
               std::u16string_view suffix, std::filesystem::path& path) {
  try {
    std::u16string name(base);
    name += suffix;
    path = directory / std::filesystem::path(name);
  } catch (const std::exception&) {
    return false;
  }
  return path.native().size() < PATH_MAX;
}

// Opens a regular file for reading; nullptr for anything else (a FIFO, a
// device, a directory), which is refused before it is opened: the path is
// checked first, the file is opened without blocking and checked again
// through its descriptor.
std::FILE* OpenRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr) ::close(descriptor);
  return file;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

CFileList::CFileList() = default;

CFileList::~CFileList() { Close(); }

bool CFileList::Open(const std::filesystem::path& directory, std::u16string_view base) {
  Close();
  std::filesystem::path headerPath;
  std::filesystem::path contentPath;
  if (!StorePath(directory, base, u"-fl.h", headerPath) ||
      !StorePath(directory, base, u"-fl.cnt", contentPath)) {
    return false;
  }
  header_ = OpenRegularFile(headerPath);
  if (header_ == nullptr) return false;
  content_ = OpenRegularFile(contentPath);
  if (content_ == nullptr) {
    Close();
    return false;
  }
  headerSize_ = FileSize(header_);
  contentSize_ = FileSize(content_);
  unsigned char prefix[kPrefixSize];
  if (contentSize_ < 0 || !ReadAt(header_, 0, prefix, sizeof prefix)) {
    Close();
    return false;
  }
  const int32_t nameWidth = static_cast<int32_t>(LittleEndian32(prefix + 4));
  if (nameWidth < 1 || nameWidth > kMaxNameWidth) {
    Close();
    return false;
  }
  headerValue_ = static_cast<int32_t>(LittleEndian32(prefix));
  nameWidth_ = nameWidth;
  std::memcpy(reserved_, prefix + 8, sizeof reserved_);
  open_ = true;
  return true;
}

void CFileList::Close() {
  if (header_ != nullptr) std::fclose(header_);
  if (content_ != nullptr) std::fclose(content_);
  header_ = nullptr;
  content_ = nullptr;
  headerSize_ = 0;
  contentSize_ = 0;
  open_ = false;
}

int32_t CFileList::GetRecordCount() const {
  if (!open_ || headerSize_ < kPrefixSize) return 0;
  const int64_t count = (headerSize_ - kPrefixSize) / (nameWidth_ + 8);
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

bool CFileList::GetDocumentLength(int32_t recordIndex, uint32_t& length) {
  if (!open_ || recordIndex < 0 || recordIndex >= GetRecordCount()) return false;
  const int64_t recordSize = nameWidth_ + 8;
  unsigned char bytes[4];
  if (!ReadAt(header_, kPrefixSize + recordIndex * recordSize + nameWidth_ + 4, bytes,
              sizeof bytes)) {
    return false;
  }
  length = LittleEndian32(bytes);
  return true;
}

bool CFileList::ReadDocument(int32_t recordIndex, std::string& buffer) {
  if (!open_ || recordIndex < 0 || recordIndex >= GetRecordCount()) return false;
  const int64_t recordSize = nameWidth_ + 8;
  unsigned char bytes[8];
  if (!ReadAt(header_, kPrefixSize + recordIndex * recordSize + nameWidth_, bytes,
              sizeof bytes)) {
    return false;
  }
  const uint32_t end = LittleEndian32(bytes);
  const uint32_t length = LittleEndian32(bytes + 4);
  if (end < length || static_cast<int64_t>(end) > contentSize_) return false;
  try {
    std::string document(length, '\0');
    if (!ReadAt(content_, static_cast<int64_t>(end) - length, document.data(), length)) {
      return false;
    }
    Descramble(document.data(), document.size());
    buffer.swap(document);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CFileList::GetRecordName(int32_t recordIndex, std::string& name) {
  if (!open_ || recordIndex < 0 || recordIndex >= GetRecordCount()) return false;
  const int64_t recordSize = nameWidth_ + 8;
  char field[kMaxNameWidth];
  const size_t width = static_cast<size_t>(nameWidth_);
  if (!ReadAt(header_, kPrefixSize + recordIndex * recordSize, field, width)) {
    return false;
  }
  name.assign(field, ::strnlen(field, width));
  return true;
}

bool CFileList::GetRecordNames(const std::vector<uint32_t>& recordIndexes,
                               std::vector<std::string>& names) {
  names.clear();
  if (!open_) return false;
  const uint32_t count = static_cast<uint32_t>(GetRecordCount());
  // The requests in header order, so that each piece of the header is read
  // once.
  std::vector<uint64_t> order(recordIndexes.size());
  for (size_t i = 0; i < recordIndexes.size(); ++i) {
    if (recordIndexes[i] >= count) return false;
    order[i] = (static_cast<uint64_t>(recordIndexes[i]) << 32) | i;
  }
  if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
  names.resize(recordIndexes.size());
  const int64_t recordSize = nameWidth_ + 8;
  const size_t width = static_cast<size_t>(nameWidth_);
  const uint32_t perPiece = static_cast<uint32_t>(kNamePieceSize / recordSize);
  std::vector<char> piece(static_cast<size_t>(perPiece * recordSize));
  uint32_t pieceFirst = 0, pieceCount = 0;
  for (const uint64_t request : order) {
    const uint32_t record = static_cast<uint32_t>(request >> 32);
    if (record < pieceFirst || record >= pieceFirst + pieceCount) {
      pieceFirst = record;
      pieceCount = std::min(perPiece, count - record);
      if (!ReadAt(header_, kPrefixSize + int64_t{pieceFirst} * recordSize, piece.data(),
                  static_cast<size_t>(pieceCount * recordSize))) {
        names.clear();
        return false;
      }
    }
    const char* field = piece.data() + (record - pieceFirst) * recordSize;
    names[request & 0xFFFFFFFFu].assign(field, ::strnlen(field, width));
  }
  return true;
}

bool CFileList::FindByNumber(int32_t start, int32_t number, int32_t& found) {
  if (!open_ || start < 0) return false;
  found = start - 1;
  const int32_t count = GetRecordCount();
  if (start >= count) return false;
  // Whole records are read in blocks from the start; only the names count.
  const int64_t recordSize = nameWidth_ + 8;
  const int32_t perBlock = static_cast<int32_t>(kScanBlockSize / recordSize);
  char block[kScanBlockSize];
  const size_t width = static_cast<size_t>(nameWidth_);
  for (int32_t first = start; first < count;) {
    const int32_t inBlock = std::min(perBlock, count - first);
    if (!ReadAt(header_, kPrefixSize + first * recordSize, block,
                static_cast<size_t>(inBlock * recordSize))) {
      return false;
    }
    for (int32_t k = 0; k < inBlock; ++k) {
      found = first + k;
      const char* name = block + k * recordSize;
      int32_t recordNumber = 0;
      if (DocumentNumberOfName(std::string_view(name, ::strnlen(name, width)), recordNumber) &&
          recordNumber == number) {
        return true;
      }
    }
    first += inBlock;
  }
  return false;
}

bool CFileList::DocumentNumberOfName(std::string_view name, int32_t& number) {
  const size_t slash = name.rfind('\\');
  if (slash == std::string_view::npos) return false;
  const std::string_view last = name.substr(slash + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view text = last.substr(0, std::min(dot, kMaxNumberText));

  size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int64_t value = 0;  // at most 11 digits: no overflow
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  number = static_cast<int32_t>(value);
  return true;
}
