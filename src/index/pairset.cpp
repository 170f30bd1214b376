/*
 * Opens a set's pair files and answers lookups on them. Open checks the header's magic, version,
 * layout and stamp of the main index sizes before mapping the postings; any failure goes through
 * Close, so the set reads as absent. EntryOf binary-searches the 24-byte entries by key and RankOf
 * the extended pair keys; Find, ListBytes, Paired and CharacterSamples build on EntryOf, and
 * TripleKeyOf on RankOf. While present is false every query answers "not found".
 */
#include "index/pairset.h"

#include <cstring>
#include <string>

bool PairSet::Open(const CFolder& folder, const std::filesystem::path& headerName,
                   const std::filesystem::path& postingsName, uint64_t mainHeaderSize,
                   uint64_t mainPostingsSize) {
  Close();
  std::string error;
  if (!headerFile.Open(folder, headerName, error) || !headerFile.Map(error)) {
    Close();
    return false;
  }
  const unsigned char* header = headerFile.Data();
  const size_t size = headerFile.MappedSize();
  // The count is read only once the fixed header is known to be whole, and is widened to 64 bits
  // so that a huge count cannot wrap before it is compared with the size.
  const uint64_t extendedBytes =
      size >= kPairHeaderSize
          ? uint64_t{PairUint32(header + kPairExtendedCountOffset)} * sizeof(uint64_t)
          : 0;
  const uint32_t version = size >= kPairHeaderSize ? PairUint32(header + kPairVersionOffset) : 0;
  // The short-circuit order matters: size is checked first, so the subtractions below never
  // underflow. Example: 120 bytes with extendedCount 2 gives extendedBytes 16 and 120 - 32 - 16 =
  // 72, three whole entries.
  if (size < kPairHeaderSize || extendedBytes > size - kPairHeaderSize ||
      (size - kPairHeaderSize - extendedBytes) % kPairEntrySize != 0 ||
      std::memcmp(header, kPairMagic, sizeof kPairMagic) != 0 ||
      (version != kPairVersion && version != kPairVersionAllPairs) ||
      PairUint64(header + kPairMainHeaderSizeOffset) != mainHeaderSize ||
      PairUint64(header + kPairMainPostingsSizeOffset) != mainPostingsSize) {
    Close();
    return false;
  }
  if (!postingsFile.Open(folder, postingsName, error) || !postingsFile.Map(error)) {
    Close();
    return false;
  }
  // The layout is header, then entries, then the extended pair keys.
  entries = header + kPairHeaderSize;
  entryCount = static_cast<size_t>((size - kPairHeaderSize - extendedBytes) / kPairEntrySize);
  extended = entries + entryCount * kPairEntrySize;
  extendedCount = static_cast<size_t>(extendedBytes / sizeof(uint64_t));
  postings.data = postingsFile.Data();
  postings.size = postingsFile.MappedSize();
  // A partial last block counts as a whole block.
  const uint64_t blocks = (static_cast<uint64_t>(postings.size) + PostingReader::kBlockSize - 1) /
                          PostingReader::kBlockSize;
  if (blocks > UINT32_MAX - 1) {
    Close();
    return false;
  }
  postings.blockCount = static_cast<uint32_t>(blocks);
  // The pair postings have no chain table, so each block goes on at the next.
  postings.contiguous = true;
  everyPairListed = version == kPairVersionAllPairs;
  present = true;
  return true;
}

void PairSet::Close() {
  // Every field is reset, so a failed Open leaves no pointer into unmapped files.
  present = false;
  everyPairListed = false;
  entries = nullptr;
  entryCount = 0;
  extended = nullptr;
  extendedCount = 0;
  postings = PostingSource{};
  headerFile.Close();
  postingsFile.Close();
}

namespace {

// The first of count ascending uint64 values, stride bytes apart, that is
// not below key.
size_t LowerBound(const unsigned char* values, size_t count, size_t stride, uint64_t key) {
  // Example: with the values 3, 5 and 9, key 6 gives 2, key 9 gives 2, and key 10 gives count.
  size_t low = 0, high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (PairUint64(values + middle * stride) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

size_t PairSet::EntryOf(uint64_t entryKey) const {
  if (!present) return entryCount;
  const size_t low = LowerBound(entries, entryCount, kPairEntrySize, entryKey);
  // LowerBound finds only the first value not below the key, so equality must be checked here.
  if (low == entryCount || PairUint64(entries + low * kPairEntrySize) != entryKey)
    return entryCount;
  return low;
}

size_t PairSet::RankOf(uint64_t pairKey) const {
  if (!present) return extendedCount;
  const size_t low = LowerBound(extended, extendedCount, sizeof(uint64_t), pairKey);
  if (low == extendedCount || PairUint64(extended + low * sizeof(uint64_t)) != pairKey) {
    return extendedCount;
  }
  return low;
}

bool PairSet::TripleKeyOf(uint32_t firstKey, uint32_t secondKey, uint32_t thirdKey,
                          uint64_t& tripleKey) const {
  // A triple key is built from its pair's index among the extended pairs, not from the pair key
  // itself.
  const size_t rank = RankOf(PairKey(firstKey, secondKey));
  if (rank == extendedCount) return false;
  tripleKey = TripleKey(rank, thirdKey);
  return true;
}

bool PairSet::Paired(uint32_t key) const {
  if (!present) return false;
  // A version 2 file has no character entries and treats every character as paired.
  return everyPairListed || EntryOf(CharacterKey(key)) != entryCount;
}

bool PairSet::CharacterSamples(uint32_t key, List& list) const {
  // A version 2 file carries no character samples, even though its keys could match.
  if (!present || everyPairListed || !Find(CharacterKey(key), list)) return false;
  list.start = 0;  // the samples' offsets are bytes of the set's postings
  return list.sampleCount > 0;
}

bool PairSet::Find(uint64_t entryKey, List& list) const {
  const size_t found = EntryOf(entryKey);
  if (found == entryCount) return false;
  const unsigned char* entry = entries + found * kPairEntrySize;
  list = List{};
  list.start = PairUint64(entry + kPairEntryStartOffset);
  list.lastDocument = PairUint32(entry + kPairEntryLastDocumentOffset);
  const uint64_t samples = PairUint32(entry + kPairEntrySkipCountOffset);
  // The samples sit right before start, so they are used only when they lie wholly within the
  // mapped postings. Otherwise the entry is still found, with no samples.
  if (samples > 0 && list.start <= postings.size && samples * kPairSkipSize <= list.start) {
    list.samples = postings.data + (list.start - samples * kPairSkipSize);
    list.sampleCount = static_cast<uint32_t>(samples);
  }
  return true;
}

uint64_t PairSet::ListBytes(uint64_t entryKey) const {
  const size_t found = EntryOf(entryKey);
  if (found == entryCount) return 0;
  const unsigned char* entry = entries + found * kPairEntrySize;
  // A list's bytes run from its first sample to the next entry's first sample, or to the file's
  // end for the last entry. Example: start 100 with 2 samples gives 84.
  const uint64_t start = PairUint64(entry + kPairEntryStartOffset) -
                         uint64_t{PairUint32(entry + kPairEntrySkipCountOffset)} * kPairSkipSize;
  const uint64_t end =
      found + 1 < entryCount
          ? PairUint64(entry + kPairEntrySize + kPairEntryStartOffset) -
                uint64_t{PairUint32(entry + kPairEntrySize + kPairEntrySkipCountOffset)} *
                    kPairSkipSize
          : postings.size;
  // On a damaged table where end is not past start, the result is 1, so a found key never reports
  // zero bytes.
  return end > start ? end - start : 1;
}
