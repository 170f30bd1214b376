// PairSet: the character-pair lists written beside an index set, which let a
// phrase be found through the lists of its neighbouring character pairs
// instead of those of its single characters. Private to the index.
//
// A frequent character is listed in a large share of the documents; a pair
// of characters in far fewer. A phrase of n characters read as pairs walks
// n/2 short lists instead of n long ones, and a two-character phrase walks a
// single list whose positions are its matches.
//
// Only pairs of two paired characters are listed: the characters the writer
// found frequent. A pair with a rarer character needs no list of its own:
// that character's list is short, and the phrase is found by walking it and
// moving the other lists to its documents. So that a paired character's list
// can be moved there without reading every entry, the pair files hold skip
// samples of the paired characters' own lists as well.
//
// Two files beside the set's, folder/name + suffix + "-pair.h" and
// "-pair.m"; integers little-endian.
//
//   pairHeader   = magic version extendedCount mainHeaderSize mainPostingsSize
//                  *pairEntry *extendedPair
//   magic        = "MVPAIRS" %x00
//   version      = uint32                ; 3 (2 is read as well, below)
//   extendedCount    = uint32            ; pairs whose triples are listed
//   mainHeaderSize   = uint64            ; bytes of the set's -idx.h and -idx.m
//   mainPostingsSize = uint64            ; when the pairs were written
//   pairEntry    = entryKey start lastDocument skipCount   ; 24 bytes
//   entryKey     = pairKey / tripleKey / characterKey
//                                        ; strictly ascending: pairs first,
//                                        ; then triples, then characters
//   pairKey      = uint64                ; firstKey * 100000 + secondKey
//   tripleKey    = uint64                ; kTripleKeyBase + rank * 100000 +
//                                        ; thirdKey, rank being the index of
//                                        ; its first two keys' pair among the
//                                        ; extendedPairs
//   characterKey = uint64                ; kCharacterKeyBase + key: a paired
//                                        ; character that occurs in the set
//   start        = uint64                ; byte of -pair.m where its list begins
//   lastDocument = uint32                ; recordIndex of its list's last entry
//   skipCount    = uint32                ; samples in front of the list
//   extendedPair = pairKey               ; strictly ascending, at most
//                                        ; kMaxExtendedPairs: every triple
//                                        ; that begins with one is listed
//
//   -pair.m      = *(samples list) *characterSamples, unaligned
//   list         = a postingList as the index format has it, whose positions
//                  are those of the pair's first character in the set
//   samples      = skipCount * (recordIndex offset)   ; 8 bytes each, ending
//                                        ; at start: of every 32nd entry
//                                        ; (entries 32, 64, ...), its
//                                        ; recordIndex and the offset from
//                                        ; start of its positionByteCount
//   characterSamples = skipCount * (recordIndex location)
//                                        ; ending at a characterKey's start
//                                        ; (its list is in the set's -idx.m):
//                                        ; of every 32nd entry, its
//                                        ; recordIndex and the byte of -idx.m
//                                        ; where its positionByteCount begins
//                                        ; (block * 4096 + byte in the block)
//
// A pair is listed when both its characters are paired (have a
// characterKey): a listed pair without an entry occurs nowhere, and a pair
// that is not listed is read through its characters' lists.
//
// A phrase of two frequent pairs (不可以: 不可 and 可以, each in thousands of
// pages) walks two long lists to find a few hundred pages; the triples
// of the most frequent pairs make it one short list. The writer chooses
// those pairs from the first part of the collection it sees; a triple
// whose pair is extended and which has no entry occurs nowhere, whether or
// not the pair itself is listed. The paired characters are those frequent
// in the whole set (pairwriter.h).
//
// The samples let a cursor that must reach a document far ahead jump to the
// last sample before it instead of walking every entry: the phrase test
// and "and" move a long list to the documents of a short one.
//
// Pairs are of character keys only (below variantKeyBase): a search through
// variant groups reads the group lists as before.
//
// Change log (a collection records the pair files it carries in its build
// stamp's format, collection/manifest.h):
//   1  every neighbouring pair listed (collection format 4)
//   2  the triples of the most frequent pairs as well (format 5)
//   3  pairs of paired characters only, and those characters' samples
//      (characterKey entries; format 8). A version 2 file is read as one
//      in which every character is paired and none has samples.
//
// The pair files are a companion, not part of the index: a set without them,
// with a stamp that does not match its index files (an index written by
// another program, or rewritten since), with another magic or a version this
// reader does not know (a newer collection is refused by its build stamp
// before), or a header that is not the preamble, whole entries and
// extendedCount pairs, is searched through its character lists. The reader
// sees the postings as 4,096-byte blocks, each going on at the next
// (PostingSource::contiguous: no chain table to build at open), so damaged
// lists are caught as in the index itself; a damaged pair table (keys out of
// order, a start past the file, an extended pair whose triples are not
// listed, a character sample that leads elsewhere) can lose matches but
// reads nothing outside the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "file/mappedfile.h"
#include "index/postingreader.h"

class CFolder;

inline constexpr char kPairMagic[8] = {'M', 'V', 'P', 'A', 'I', 'R', 'S', '\0'};
inline constexpr uint32_t kPairVersion = 3;
// The oldest version read: every pair listed, no character samples.
inline constexpr uint32_t kPairVersionAllPairs = 2;
// A pairKey is a two-digit number in base kIndexKeySlots.
inline constexpr uint64_t kPairKeyBase = kIndexKeySlots;
inline constexpr uint64_t kTripleKeyBase = kPairKeyBase * kPairKeyBase;  // above every pairKey
inline constexpr size_t kMaxExtendedPairs = 4096;
// Above every tripleKey.
inline constexpr uint64_t kCharacterKeyBase = kTripleKeyBase + kMaxExtendedPairs * kPairKeyBase;
inline constexpr size_t kPairHeaderSize = 32;
inline constexpr size_t kPairEntrySize = 24;
// Where the fields of the header and of a pairEntry lie.
inline constexpr size_t kPairVersionOffset = sizeof kPairMagic;
inline constexpr size_t kPairExtendedCountOffset = kPairVersionOffset + 4;
inline constexpr size_t kPairMainHeaderSizeOffset = kPairExtendedCountOffset + 4;
inline constexpr size_t kPairMainPostingsSizeOffset = kPairMainHeaderSizeOffset + 8;
static_assert(kPairMainPostingsSizeOffset + 8 == kPairHeaderSize);
inline constexpr size_t kPairEntryStartOffset = 8;  // after the entryKey
inline constexpr size_t kPairEntryLastDocumentOffset = kPairEntryStartOffset + 8;
inline constexpr size_t kPairEntrySkipCountOffset = kPairEntryLastDocumentOffset + 4;
static_assert(kPairEntrySkipCountOffset + 4 == kPairEntrySize);
inline constexpr size_t kPairSkipSize = 8;
inline constexpr uint64_t kPairSkipEvery = 32;

// A sample in front of a pair list (see samples above).
struct PairSample {
  uint32_t recordIndex;
  uint32_t offset;  // of its entry's positionByteCount, from the list's start
};
// The pair files' little-endian integers.
inline uint32_t PairUint32(const unsigned char* at) { return GetLittleEndian32(at); }
inline uint64_t PairUint64(const unsigned char* at) { return GetLittleEndian64(at); }

inline PairSample PairSampleAt(const unsigned char* samples, uint32_t index) {
  const unsigned char* s = samples + kPairSkipSize * index;
  return {PairUint32(s), PairUint32(s + 4)};
}

constexpr uint64_t PairKey(uint32_t firstKey, uint32_t secondKey) {
  return uint64_t{firstKey} * kPairKeyBase + secondKey;
}
constexpr uint32_t FirstKeyOfPair(uint64_t pairKey) {
  return static_cast<uint32_t>(pairKey / kPairKeyBase);
}
constexpr uint32_t SecondKeyOfPair(uint64_t pairKey) {
  return static_cast<uint32_t>(pairKey % kPairKeyBase);
}
constexpr uint64_t TripleKey(uint64_t rank, uint32_t thirdKey) {
  return kTripleKeyBase + rank * kPairKeyBase + thirdKey;
}
constexpr uint64_t CharacterKey(uint32_t key) { return kCharacterKeyBase + key; }

struct PairSet {
  CMappedFile headerFile;
  CMappedFile postingsFile;
  const unsigned char* entries = nullptr;
  size_t entryCount = 0;
  const unsigned char* extended = nullptr;  // the extendedPairs
  size_t extendedCount = 0;
  PostingSource postings;
  bool present = false;
  bool everyPairListed = false;  // a version 2 file

  // Opens the pair files of an index set whose files have the given sizes.
  // False, with the set left absent, when they are missing or do not belong.
  bool Open(const CFolder& folder, const std::filesystem::path& headerName,
            const std::filesystem::path& postingsName, uint64_t mainHeaderSize,
            uint64_t mainPostingsSize);
  void Close();

  // The list of a pair: the byte it starts at, its last recordIndex and
  // its samples (none when they do not lie in the file). False when the
  // pair occurs nowhere.
  struct List {
    uint64_t start = 0;
    uint32_t lastDocument = 0;
    const unsigned char* samples = nullptr;
    uint32_t sampleCount = 0;
  };
  bool Find(uint64_t entryKey, List& list) const;
  // The bytes of a list and its samples, from where the next entry's begin
  // (0 when it occurs nowhere; a guess on a damaged table).
  uint64_t ListBytes(uint64_t entryKey) const;
  // Whether the pair of two characters has a list of its own (one that
  // occurs nowhere has none): both characters are paired.
  bool Listed(uint32_t firstKey, uint32_t secondKey) const {
    return present && (everyPairListed || (Paired(firstKey) && Paired(secondKey)));
  }
  bool Paired(uint32_t key) const;
  // A paired character's samples of its list in the set's postings (list.start
  // is 0, offsets are bytes of -idx.m). False when it has none.
  bool CharacterSamples(uint32_t key, List& list) const;
  // Whether the triples beginning with the pair are listed, and if so the
  // tripleKey of the one ending in thirdKey.
  bool TripleKeyOf(uint32_t firstKey, uint32_t secondKey, uint32_t thirdKey,
                   uint64_t& tripleKey) const;

 private:
  // The index of the key's entry, or entryCount.
  size_t EntryOf(uint64_t entryKey) const;
  // The rank of an extended pair, or extendedCount.
  size_t RankOf(uint64_t pairKey) const;
};
