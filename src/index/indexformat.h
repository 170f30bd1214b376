// The index file format: the files of an index set, the header tables, the
// posting lists and the encodings of their numbers. The reader (index.cpp,
// postingreader.h, pairset.h) and the writers (indexwriter.cpp,
// pairmerge.cpp) take the table offsets and the number encodings from here.
//
// An index set is two files, folder/name + suffix + "-idx.h" (header) and
// "-idx.m" (postings), with its character-pair companion "-pair.h" and
// "-pair.m" (pairset.h) beside them; suffix is "" for the full-text set
// (indexKind 0), "_desc" for the annotation set (1) and "_content" for the
// main-text set (2). All integers are little-endian unless said otherwise.
//
//   header           = firstBlockTable reservedTableA reservedTableB
//                      lastDocumentTable nextBlockTable [1*3 ignored bytes]
//   firstBlockTable  = 100000 * int32      ; block where key k's list begins,
//                                          ; -1: key k occurs nowhere
//   reservedTableA   = 200000 * byte       ; unused
//   reservedTableB   = 100000 * uint32     ; unused
//   lastDocumentTable= 100000 * uint32     ; recordIndex of the last entry of
//                                          ; key k's list
//   nextBlockTable   = N * uint32          ; N = (header size - 1400000) / 4;
//                                          ; entry b: block after block b
//
//   postings         = *block
//   block            = 4096 * byte         ; block b starts at byte b * 4096
//
// The postingList of key k is one byte stream: it starts at byte 0 of block
// firstBlockTable[k]; once the 4096th byte of block b has been consumed it
// goes on at byte 0 of block nextBlockTable[b]. It has no end marker: it ends
// with the entry whose recordIndex is lastDocumentTable[k], and the chain
// entry of its last block is never read.
//
//   postingList      = 1*documentEntry     ; strictly ascending recordIndex
//   documentEntry    = documentDelta positionByteCount positions
//   documentDelta    = variableNumber      ; added to the previous entry's
//                                          ; recordIndex (0 for the first)
//   positionByteCount= uint16              ; number of bytes of positions
//   positions        = 1*variableNumber    ; each added to the previous
//                                          ; position (0 for the first)
//   variableNumber   = %x00-7F                      ; 0..127
//                    / %x80-BF byte                 ; 0..16383
//                    / %xC0-FF byte byte            ; 0..4194303
//                                          ; value = the bits after the two
//                                          ; length bits, most significant
//                                          ; byte first
//
// A position numbers the characters of a document that have an index key, in
// reading order, from 0; a surrogate pair is one character. The list under
// key variantKeyBase + g holds the occurrences of every member of variant
// group g.
//
// The index keys of characters are the table in IndexKeyOf below; keys from
// variantKeyBase on belong to variant groups.
//
// Change log of the format (the build stamp records which collections
// carry what, buildstamp.h):
//   - the specified format: header, postings and keys as above;
//   - the pair companion files added beside each set (pairset.h); a set
//     without them, or with ones that do not belong to it, is read through
//     its characters alone.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The three index sets, one a search target: what the search-target buttons
// choose. The index file names number them as indexKind (0 full text, 1
// annotations, 2 main text) and the hit pages as scopeMode (0 main text and
// annotations, 1 main text, 2 annotations): the two numberings are kept
// where the files and pages need them and converted here alone.
enum class SearchTarget { fullText, mainText, annotations };
inline constexpr SearchTarget kSearchTargets[] = {SearchTarget::fullText, SearchTarget::mainText,
                                                  SearchTarget::annotations};

// Index sets by the number in their file names.
enum IndexKind : int {
  indexKindFull = 0,   // "全文": main text and annotations
  indexKindNotes = 1,  // "注釈": annotations only ("_desc")
  indexKindMain = 2,   // "正文": main text only ("_content")
};

constexpr int IndexKindOf(SearchTarget target) {
  switch (target) {
    case SearchTarget::mainText:
      return indexKindMain;
    case SearchTarget::annotations:
      return indexKindNotes;
    default:
      return indexKindFull;
  }
}
constexpr int ScopeModeOf(SearchTarget target) {
  switch (target) {
    case SearchTarget::mainText:
      return 1;
    case SearchTarget::annotations:
      return 2;
    default:
      return 0;
  }
}
// The target of an indexKind or a scopeMode; none for a number outside 0..2.
constexpr std::optional<SearchTarget> TargetOfIndexKind(int indexKind) {
  for (const SearchTarget target : kSearchTargets) {
    if (IndexKindOf(target) == indexKind) return target;
  }
  return std::nullopt;
}
constexpr std::optional<SearchTarget> TargetOfScopeMode(int scopeMode) {
  for (const SearchTarget target : kSearchTargets) {
    if (ScopeModeOf(target) == scopeMode) return target;
  }
  return std::nullopt;
}

// The names morvane-search and morvane-serve take for the targets: "full",
// "main", "notes".
constexpr std::string_view TargetName(SearchTarget target) {
  switch (target) {
    case SearchTarget::mainText:
      return "main";
    case SearchTarget::annotations:
      return "notes";
    default:
      return "full";
  }
}
constexpr std::optional<SearchTarget> TargetNamed(std::string_view name) {
  for (const SearchTarget target : kSearchTargets) {
    if (TargetName(target) == name) return target;
  }
  return std::nullopt;
}

// The files of a set, by their place in the set's name.
enum class SetFile { header, postings, pairHeader, pairPostings };
// name + suffix + ending: "Index_desc-idx.h". An indexKind outside 0..2
// names the full-text set's files, as the specified concatenation does.
std::u16string SetFileName(std::u16string_view name, SearchTarget target, SetFile file);
std::filesystem::path IndexHeaderPath(const std::filesystem::path& folder, std::u16string_view name,
                                      int indexKind);
std::filesystem::path IndexPostingsPath(const std::filesystem::path& folder,
                                        std::u16string_view name, int indexKind);
// The set's character-pair companion: "-pair.h" / "-pair.m" in its place.
std::filesystem::path PairHeaderPath(const std::filesystem::path& folder, std::u16string_view name,
                                     int indexKind);
std::filesystem::path PairPostingsPath(const std::filesystem::path& folder,
                                       std::u16string_view name, int indexKind);

// Key slots of every per-key table, and the postings' block size.
inline constexpr uint32_t kIndexKeySlots = 100000;
inline constexpr uint32_t kPostingBlockSize = 4096;

// Key of the variant group with ordinal 0; group g has key variantKeyBase +
// g. Groups with ordinals from kMaxVariantGroups on have no key slot and are
// treated as ungrouped.
inline constexpr uint32_t variantKeyBase = 88065;
inline constexpr uint32_t kMaxVariantGroups = kIndexKeySlots - variantKeyBase;

// The index key of a character, or none: characters without a key are not
// indexed. Inline: the writer's loop over every character of a collection
// does not call out for it.
inline std::optional<uint32_t> IndexKeyOf(char32_t codePoint) {
  const uint32_t c = codePoint;
  if (c >= 0x3400 && c <= 0x9FFF) return c - 0x3400;
  if (c >= 0xF900 && c <= 0xFAFF) return c - 0x8C00;
  if (c >= 0x20000 && c <= 0x2A6DF) return c - 0x18100;
  if (c >= 0x2F800 && c <= 0x2FA1F) return c - 0x1D220;
  if (c >= 0x3042 && c <= 0x30F6) return c + 0xF7BE;
  if (c >= 0xE000 && c <= 0xFFFF) return c + 0x48B5;
  return std::nullopt;
}

// Where the header's tables lie.
inline constexpr uint64_t kFirstBlockTableOffset = 0;
inline constexpr uint64_t kReservedTableAOffset = kFirstBlockTableOffset + 4 * kIndexKeySlots;
inline constexpr uint64_t kReservedTableBOffset = kReservedTableAOffset + 200000;
inline constexpr uint64_t kLastDocumentTableOffset = kReservedTableBOffset + 4 * kIndexKeySlots;
inline constexpr uint64_t kHeaderTablesSize = kLastDocumentTableOffset + 4 * kIndexKeySlots;
static_assert(kLastDocumentTableOffset == 1000000 && kHeaderTablesSize == 1400000);

// The postings' numbers.
inline constexpr uint32_t kMaxVariableNumber = 4194303;
inline constexpr uint32_t kMaxPositionBytes = 65535;

// variableNumber: its length from its first byte, its value from that many
// bytes, and the way back.
inline int VariableNumberLengthOf(unsigned char first) {
  return 1 + (first >> 7) + ((first >> 6) == 3 ? 1 : 0);
}

inline uint32_t GetVariableNumber(const unsigned char* p, uint32_t length) {
  if (length == 1) return p[0];
  if (length == 2) return (static_cast<uint32_t>(p[0] & 0x3F) << 8) | p[1];
  return (static_cast<uint32_t>(p[0] & 0x3F) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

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

// Little-endian numbers. One store or load on a little-endian machine: the
// byte loop was not merged into one, and the pair files' tables are written
// with millions of these.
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

inline uint32_t GetLittleEndian32(const unsigned char* at) {
  uint32_t value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, at, sizeof value);
  } else {
    value = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
            static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
  }
  return value;
}

inline uint64_t GetLittleEndian64(const unsigned char* at) {
  uint64_t value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, at, sizeof value);
  } else {
    value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  }
  return value;
}
