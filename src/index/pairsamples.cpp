// The pair writer's samples of the paired characters' own lists (the format
// is in pairset.h): each list read back from the set's postings, written just
// before, entry head by entry head along its block chain.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "file/writefile.h"
#include "index/indexformat.h"
#include "index/pairruns.h"
#include "index/pairset.h"
#include "index/pairwriter.h"

using indexwriting::PutLittleEndian32;
using indexwriting::PutLittleEndian64;

namespace {

// One list of a postings file read byte by byte through its block chain, a
// block at a time. Every step stays inside the file and the chain; a chain
// that enters more blocks than the file has ends.
class ChainedList {
 public:
  ChainedList(std::FILE* file, const std::vector<uint32_t>& chain, uint32_t blockCount)
      : file_(file), chain_(chain), blockCount_(blockCount) {}

  bool Start(uint32_t block) {
    entered_ = 0;
    return Enter(block);
  }
  // The byte of the file that the next Byte takes.
  bool Location(uint64_t& location) {
    if (at_ == kPostingBlockSize && !Advance()) return false;
    location = uint64_t{block_} * kPostingBlockSize + at_;
    return true;
  }
  bool Byte(uint8_t& value) {
    if (at_ == kPostingBlockSize && !Advance()) return false;
    value = buffer_[at_++];
    return true;
  }
  bool Skip(size_t count) {
    while (count > kPostingBlockSize - at_) {
      count -= kPostingBlockSize - at_;
      at_ = kPostingBlockSize;
      if (!Advance()) return false;
    }
    at_ += count;
    return true;
  }

 private:
  bool Advance() { return block_ < chain_.size() && Enter(chain_[block_]); }
  bool Enter(uint32_t block) {
    if (block >= blockCount_ || ++entered_ > blockCount_) return false;
    // Most lists lie in blocks one after another: no seek between them.
    if (!(positioned_ && block == nextInFile_) &&
        !pairruns::SeekTo(file_, uint64_t{block} * kPostingBlockSize)) {
      return false;
    }
    if (std::fread(buffer_, 1, kPostingBlockSize, file_) != kPostingBlockSize) {
      positioned_ = false;
      return false;
    }
    positioned_ = true;
    nextInFile_ = block + 1;
    block_ = block;
    at_ = 0;
    return true;
  }

  std::FILE* file_;
  const std::vector<uint32_t>& chain_;
  uint32_t blockCount_;
  uint32_t entered_ = 0;
  uint32_t block_ = 0;
  uint32_t nextInFile_ = 0;
  bool positioned_ = false;
  size_t at_ = kPostingBlockSize;
  uint8_t buffer_[kPostingBlockSize];
};

// The samples of one list: (recordIndex, location) of entries 32, 64, ...,
// appended to out. A list that does not read as written gives the samples
// up to there (they are a guide, never a result).
void SampleList(ChainedList& list, uint32_t firstBlock, uint32_t lastDocument,
                std::vector<uint8_t>& out) {
  if (!list.Start(firstBlock)) return;
  uint32_t document = 0;
  for (uint64_t entry = 0;; ++entry) {
    uint8_t number[3];
    if (!list.Byte(number[0])) return;
    const int length = VariableNumberLengthOf(number[0]);
    for (int i = 1; i < length; ++i) {
      if (!list.Byte(number[i])) return;
    }
    const uint32_t delta = GetVariableNumber(number, static_cast<uint32_t>(length));
    document = entry == 0 ? delta : document + delta;
    uint64_t location = 0;
    uint8_t low = 0, high = 0;
    if (!list.Location(location) || !list.Byte(low) || !list.Byte(high)) return;
    if (entry % kPairSkipEvery == 0 && entry != 0 && location <= UINT32_MAX) {
      uint8_t sample[kPairSkipSize];
      PutLittleEndian32(sample, document);
      PutLittleEndian32(sample + 4, static_cast<uint32_t>(location));
      out.insert(out.end(), sample, sample + sizeof sample);
    }
    if (document >= lastDocument) return;  // its last entry
    if (!list.Skip(size_t{low} | size_t{high} << 8)) return;
  }
}

}  // namespace

bool PairIndexWriter::WriteCharacterSamples(size_t set, const SetFiles& files,
                                            indexwriting::OutputFile& postings,
                                            indexwriting::GrowingBytes& postingBytes,
                                            indexwriting::OutputFile& header,
                                            indexwriting::GrowingBytes& headerBytes, size_t flushAt,
                                            uint64_t& written, std::string& error) {
  // The set's header tables and chain, and its postings, as just written.
  std::error_code ec;
  const uint64_t headerSize = std::filesystem::file_size(files.indexHeader, ec);
  const uint64_t postingsSize = ec ? 0 : std::filesystem::file_size(files.indexPostings, ec);
  std::FILE* tables = ec ? nullptr : OpenFileForReading(files.indexHeader);
  std::FILE* lists = tables ? OpenFileForReading(files.indexPostings) : nullptr;
  const auto close = [&] {
    if (tables) std::fclose(tables);
    if (lists) std::fclose(lists);
    return false;
  };
  const auto fail = [&] {
    error =
        "cannot read the index set back for its character samples: " + files.indexPostings.string();
    return close();
  };
  if (!lists || headerSize < kHeaderTablesSize || postingsSize / kPostingBlockSize > UINT32_MAX) {
    return fail();
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(headerSize));
  if (std::fread(bytes.data(), 1, bytes.size(), tables) != bytes.size()) return fail();
  std::vector<uint32_t> chain((bytes.size() - kHeaderTablesSize) / 4);
  for (size_t b = 0; b < chain.size(); ++b) {
    chain[b] = GetLittleEndian32(&bytes[kHeaderTablesSize + 4 * b]);
  }
  ChainedList list(lists, chain, static_cast<uint32_t>(postingsSize / kPostingBlockSize));
  const std::vector<uint8_t>& paired = paired_[set];
  std::vector<uint8_t> samples;
  for (uint32_t key = 0; key < variantKeyBase; ++key) {
    const uint32_t firstBlock = GetLittleEndian32(&bytes[kFirstBlockTableOffset + 4 * key]);
    if (!paired[key] || firstBlock == UINT32_MAX) continue;  // not paired, or nowhere
    const uint32_t lastDocument = GetLittleEndian32(&bytes[kLastDocumentTableOffset + 4 * key]);
    samples.clear();
    SampleList(list, firstBlock, lastDocument, samples);
    postingBytes.Append(samples.data(), samples.size());
    written += samples.size();
    const size_t at = headerBytes.size();
    headerBytes.resize(at + kPairEntrySize);
    PutLittleEndian64(&headerBytes[at], CharacterKey(key));
    PutLittleEndian64(&headerBytes[at + kPairEntryStartOffset], written);
    PutLittleEndian32(&headerBytes[at + kPairEntryLastDocumentOffset], lastDocument);
    PutLittleEndian32(&headerBytes[at + kPairEntrySkipCountOffset],
                      static_cast<uint32_t>(samples.size() / kPairSkipSize));
    if (postingBytes.size() >= flushAt) {
      if (!postings.Write(postingBytes.data(), postingBytes.size(), error)) return close();
      postingBytes.clear();
    }
    if (headerBytes.size() >= flushAt) {
      if (!header.Write(headerBytes.data(), headerBytes.size(), error)) return close();
      headerBytes.clear();
    }
  }
  close();
  return true;
}
