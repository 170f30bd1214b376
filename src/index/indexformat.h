// The index file format: the files of an index set, the header tables, the
// posting lists and the encodings of their numbers. The reader (index.cpp,
// postingreader.h, pairset.h) and the writers (indexwriter.cpp,
// pairmerge.cpp) take the table offsets and the number encodings from here.
//
// An index set is two files, folder/name + suffix + "-idx.h" (header) and
// "-idx.m" (postings); suffix is "" for the full-text set (indexKind 0),
// "_desc" for the annotation set (1) and "_content" for the main-text set (2).
// All integers are little-endian unless said otherwise.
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
// The index keys of characters are the table in CIndex::KeyOfCodePoint
// (index.h); keys from variantKeyBase on belong to variant groups.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Where the header's tables lie. The number of key slots (kIndexKeySlots),
// the block size (kPostingBlockSize), the set names and the key of a
// character stay in index.h, which every user of the index includes.
inline constexpr uint64_t kFirstBlockTableOffset = 0;
inline constexpr uint64_t kLastDocumentTableOffset = 1000000;
inline constexpr uint64_t kHeaderTablesSize = 1400000;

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
