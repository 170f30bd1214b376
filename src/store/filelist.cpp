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
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace {

constexpr int64_t kPrefixSize = 268;  // headerValue, nameWidth, reserved
constexpr int32_t kMaxNameWidth = 260;
constexpr size_t kMaxNumberText = 11;
constexpr size_t kScanBlockSize = 16 * 1024;   // bytes of records read at once by FindByNumber
constexpr size_t kNamePieceSize = 256 * 1024;  // by GetRecordNames
// A piece of names goes on to the next record wanted only across at most
// this many bytes of records between them: a read of its own costs less
// than copying more (456 hits spread over the 7 MB header of a 150,000-page
// collection read the whole header in 256 KiB pieces).
constexpr size_t kNameGapSize = 8 * 1024;

uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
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

// base + suffix as a file name inside directory; false (with the reason) when
// the name cannot be converted or the whole path does not fit in the
// platform's path limit.
bool StoreFileName(const std::filesystem::path& directory, std::u16string_view base,
                   std::u16string_view suffix, std::filesystem::path& name, std::string& error) {
  try {
    std::u16string text(base);
    text += suffix;
    name = std::filesystem::path(text);
    if ((directory / name).native().size() >= PATH_MAX) {
      error = (directory / name).string() + ": the path is longer than the platform allows";
      return false;
    }
  } catch (const std::exception&) {
    error = directory.string() + ": the store's base name cannot be made into a file name";
    return false;
  }
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

CFileList::CFileList() = default;

CFileList::~CFileList() { Close(); }

bool CFileList::Fail(std::string reason) {
  lastError_ = std::move(reason);
  return false;
}

bool CFileList::Open(const std::filesystem::path& directory, std::u16string_view base) {
  Close();
  CFolder folder;
  std::string error;
  if (!folder.Open(directory, error)) return Fail(error);
  return OpenFiles(folder, base);
}

bool CFileList::Open(const CFolder& folder, std::u16string_view base) {
  Close();
  return OpenFiles(folder, base);
}

bool CFileList::OpenFiles(const CFolder& folder, std::u16string_view base) {
  std::filesystem::path headerName;
  std::filesystem::path contentName;
  std::string error;
  if (!StoreFileName(folder.Path(), base, kStoreHeaderSuffix, headerName, error) ||
      !StoreFileName(folder.Path(), base, kStoreContentSuffix, contentName, error)) {
    return Fail(error);
  }
  uint64_t headerSize = 0;
  uint64_t contentSize = 0;
  unsigned char prefix[kPrefixSize];
  if (!header_.Open(folder, headerName, error) || !content_.Open(folder, contentName, error) ||
      !header_.Size(headerSize, error) || !content_.Size(contentSize, error) ||
      !header_.ReadAt(0, prefix, sizeof prefix, error)) {
    Close();
    return Fail(error);
  }
  const int32_t nameWidth = static_cast<int32_t>(LittleEndian32(prefix + 4));
  if (nameWidth < 1 || nameWidth > kMaxNameWidth) {
    Close();
    return Fail(header_.Name() + ": the name width " + std::to_string(nameWidth) +
                " is outside 1..260");
  }
  headerSize_ = static_cast<int64_t>(std::min<uint64_t>(headerSize, INT64_MAX));
  contentSize_ = static_cast<int64_t>(std::min<uint64_t>(contentSize, INT64_MAX));
  headerValue_ = static_cast<int32_t>(LittleEndian32(prefix));
  nameWidth_ = nameWidth;
  std::memcpy(reserved_, prefix + 8, sizeof reserved_);
  open_ = true;
  lastError_.clear();
  return true;
}

bool CFileList::CheckRecord(int32_t recordIndex) {
  if (!open_) return false;  // a closed store reports nothing
  if (recordIndex < 0 || recordIndex >= GetRecordCount()) {
    return Fail(header_.Name() + ": no record " + std::to_string(recordIndex) + " (the store has " +
                std::to_string(GetRecordCount()) + ")");
  }
  return true;
}

void CFileList::Close() {
  header_.Close();
  content_.Close();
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
  if (!CheckRecord(recordIndex)) return false;
  const int64_t recordSize = nameWidth_ + 8;
  unsigned char bytes[4];
  std::string error;
  if (!header_.ReadAt(
          static_cast<uint64_t>(kPrefixSize + recordIndex * recordSize + nameWidth_ + 4), bytes,
          sizeof bytes, error)) {
    return Fail(error);
  }
  length = LittleEndian32(bytes);
  return true;
}

bool CFileList::ReadDocument(int32_t recordIndex, std::string& buffer) {
  if (!CheckRecord(recordIndex)) return false;
  const int64_t recordSize = nameWidth_ + 8;
  unsigned char bytes[8];
  std::string error;
  if (!header_.ReadAt(static_cast<uint64_t>(kPrefixSize + recordIndex * recordSize + nameWidth_),
                      bytes, sizeof bytes, error)) {
    return Fail(error);
  }
  const uint32_t end = LittleEndian32(bytes);
  const uint32_t length = LittleEndian32(bytes + 4);
  if (end < length || static_cast<int64_t>(end) > contentSize_) {
    return Fail(header_.Name() + ": record " + std::to_string(recordIndex) +
                " names bytes outside the content file");
  }
  try {
    std::string document(length, '\0');
    if (!content_.ReadAt(end - length, document.data(), length, error)) return Fail(error);
    Descramble(document.data(), document.size());
    buffer.swap(document);
  } catch (const std::bad_alloc&) {
    return Fail(content_.Name() + ": out of memory for a document of " + std::to_string(length) +
                " bytes");
  }
  return true;
}

bool CFileList::GetRecordName(int32_t recordIndex, std::string& name) {
  if (!CheckRecord(recordIndex)) return false;
  const int64_t recordSize = nameWidth_ + 8;
  char field[kMaxNameWidth];
  const size_t width = static_cast<size_t>(nameWidth_);
  std::string error;
  if (!header_.ReadAt(static_cast<uint64_t>(kPrefixSize + recordIndex * recordSize), field, width,
                      error)) {
    return Fail(error);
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
  const uint32_t gap = static_cast<uint32_t>(kNameGapSize / recordSize);
  // Not value-initialised: only the bytes a read fills are looked at.
  const std::unique_ptr<char[]> piece(new char[static_cast<size_t>(perPiece * recordSize)]);
  uint32_t pieceFirst = 0, pieceCount = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t record = static_cast<uint32_t>(order[k] >> 32);
    if (record < pieceFirst || record >= pieceFirst + pieceCount) {
      const uint32_t limit = record + std::min(perPiece, count - record);
      uint32_t last = record;
      for (size_t j = k + 1; j < order.size(); ++j) {
        const uint32_t next = static_cast<uint32_t>(order[j] >> 32);
        if (next >= limit || next - last > gap) break;
        last = next;
      }
      pieceFirst = record;
      pieceCount = last - record + 1;
      std::string error;
      if (!header_.ReadAt(static_cast<uint64_t>(kPrefixSize + int64_t{pieceFirst} * recordSize),
                          piece.get(), static_cast<size_t>(pieceCount * recordSize), error)) {
        names.clear();
        return Fail(error);
      }
    }
    const char* field = piece.get() + (record - pieceFirst) * recordSize;
    names[order[k] & 0xFFFFFFFFu].assign(field, ::strnlen(field, width));
  }
  return true;
}

void CFileList::VisitRecordNames(std::span<const uint32_t> recordIndexes,
                                 const std::function<void(size_t, std::string_view)>& visit) {
  const uint32_t count = static_cast<uint32_t>(GetRecordCount());
  const int64_t recordSize = nameWidth_ + 8;
  const size_t width = static_cast<size_t>(nameWidth_);
  const uint32_t perPiece = open_ ? static_cast<uint32_t>(kNamePieceSize / recordSize) : 0;
  const uint32_t gap = static_cast<uint32_t>(kNameGapSize / recordSize);
  // Not value-initialised: only the bytes a read fills are looked at.
  const std::unique_ptr<char[]> piece(new char[static_cast<size_t>(perPiece * recordSize)]);
  uint32_t pieceFirst = 0, pieceCount = 0;
  std::string single;
  for (size_t i = 0; i < recordIndexes.size(); ++i) {
    const uint32_t record = recordIndexes[i];
    if (record >= count) {
      visit(i, std::string_view());
      continue;
    }
    if (record < pieceFirst || record >= pieceFirst + pieceCount) {
      // The piece ends at the last of the following ascending records that
      // fits in it and lies within kNameGapSize of the one before: scattered
      // hits read a few records each, not whole pieces.
      const uint32_t limit = record + std::min(perPiece, count - record);
      uint32_t last = record;
      for (size_t j = i + 1; j < recordIndexes.size(); ++j) {
        if (recordIndexes[j] < last || recordIndexes[j] >= limit || recordIndexes[j] - last > gap) {
          break;
        }
        last = recordIndexes[j];
      }
      pieceFirst = record;
      pieceCount = last - record + 1;
      std::string error;
      if (!header_.ReadAt(static_cast<uint64_t>(kPrefixSize + int64_t{pieceFirst} * recordSize),
                          piece.get(), static_cast<size_t>(pieceCount * recordSize), error)) {
        // The piece cannot be read: each of its records is tried alone.
        pieceCount = 0;
        Fail(error);
        if (!GetRecordName(static_cast<int32_t>(record), single)) single.clear();
        visit(i, single);
        continue;
      }
    }
    const char* field = piece.get() + (record - pieceFirst) * recordSize;
    visit(i, std::string_view(field, ::strnlen(field, width)));
  }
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
    std::string error;
    if (!header_.ReadAt(static_cast<uint64_t>(kPrefixSize + first * recordSize), block,
                        static_cast<size_t>(inBlock * recordSize), error)) {
      return Fail(error);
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
