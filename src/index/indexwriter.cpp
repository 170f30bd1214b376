// CIndexWriter: builds the three index sets of a collection from the indexed
// text of its documents, written in the format index.cpp describes.
//
// Positions number the characters that have an index key, consecutively in
// reading order over the runs a set takes (the full set takes main text and
// annotations interleaved as they stand). A surrogate pair is one character;
// characters without a key take no position. Under the sections rule
// (positions.h) punctuation takes no position either, and the first
// character a set takes after a heading began (a run marked sectionStart)
// lies kSectionGap positions further on; the character pairs then skip that
// gap (no pair joins the two sections). A character is also listed
// under the key (variantKeyBase + ordinal) of every variant group that holds
// it, so that the list of group g holds the occurrences of all members of g
// whichever group a search looks a member up in; a group that lists a code
// point twice lists its occurrences once, and groups from kMaxVariantGroups
// on are ignored.
//
// Every list starts a fresh block and goes on through its chain; the rest of
// its last block is zero, the chain entry of a list's last block (never read)
// is 0xFFFFFFFF, and N is the number of blocks in the postings file. A set
// without any list gets one zero block, so that its postings file is never
// empty (an empty file cannot be mapped).
//
// Memory stays bounded, not proportional to the collection: once the list
// bytes held in memory pass a budget (64 MB by default), every full block of
// every list goes to a temporary spill file per set, and each key keeps only
// the bytes that do not yet fill a block. A long list's blocks are then spread
// over the file, linked by the chain. Write copies the spilled blocks into the
// postings file and appends the remaining bytes of every list in key order;
// a collection that never passes the budget is laid out in key order, each
// list over consecutive blocks. A document's entries are appended to the
// in-memory bytes; when one of its entries cannot be represented, the lists
// it changed are cut back, so a refused document leaves the writer as it was.
#include "index/indexwriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "index/index.h"
#include "index/pairwriter.h"
#include "index/writerfiles.h"

namespace {

using indexwriting::kMaxPositionBytes;
using indexwriting::kMaxVariableNumber;
using indexwriting::OutputFile;
using indexwriting::PutLittleEndian32;
using indexwriting::PutVariableNumber;
using indexwriting::VariableNumberLength;
constexpr uint32_t kNoDocument = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kChainEnd = 0xFFFFFFFFu;

// The three sets, numbered as indexKind numbers them.
constexpr int kSetCount = 3;
constexpr const char* kSetLabel[kSetCount] = {"full text", "annotations", "main text"};

bool SetTakesRun(int set, bool annotation) {
  switch (set) {
    case indexKindFull:
      return true;
    case indexKindNotes:
      return annotation;
    default:
      return !annotation;
  }
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

std::string WithThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// One keyed character of a document in reading order.
struct KeyedCharacter {
  uint32_t key;
  // The variant keys of the groups holding it: variantKeys[variantBegin,
  // variantBegin + variantCount) of the writer's state.
  uint32_t variantBegin;
  uint32_t variantCount;
  char32_t codePoint;
  bool annotation;
  bool sectionStart;  // the first keyed character after a heading began
};

// A list's bytes in memory (not yet spilled).
using ListBytes = indexwriting::GrowingBytes;

}  // namespace

struct CIndexWriter::State {
  struct KeyList {
    ListBytes bytes;  // the part of the list not yet spilled
    uint32_t lastDocument = kNoDocument;
    uint32_t firstBlock = kChainEnd;  // spilled blocks, kChainEnd when none
    uint32_t lastBlock = kChainEnd;
  };
  struct Set {
    std::vector<KeyList> keys = std::vector<KeyList>(kIndexKeySlots);
    std::FILE* spill = nullptr;   // the full blocks so far
    std::vector<uint32_t> chain;  // nextBlockTable of the spilled blocks
    bool spillFailed = false;
    ~Set() {
      if (spill) std::fclose(spill);
    }
  };
  // A list as it was before the document being added changed it.
  struct Undo {
    int set;
    uint32_t key;
    size_t size;
    uint32_t lastDocument;
  };

  // A character's key -> its groups' keys, as a range of variantKeys (a
  // table, not a map: it is looked up for every character).
  std::vector<std::pair<uint32_t, uint32_t>> groupsOfKey;
  std::vector<uint32_t> variantKeys;
  std::array<Set, kSetCount> sets;
  uint32_t documentCount = 0;
  PositionRule rule = PositionRule::specified;
  size_t buffered = 0;  // list bytes held in memory
  size_t spillThreshold = CIndexWriter::kDefaultSpillThreshold;

  // Per-document working space, reused between documents.
  std::vector<KeyedCharacter> characters;
  std::vector<uint32_t> itemKeys;  // (key, position) in reading order
  std::vector<uint32_t> itemPositions;
  std::vector<uint32_t> stamp = std::vector<uint32_t>(kIndexKeySlots, 0);
  std::vector<uint32_t> slotOfKey = std::vector<uint32_t>(kIndexKeySlots, 0);
  uint32_t currentStamp = 0;
  std::vector<uint32_t> touched;  // keys in order of first occurrence
  std::vector<uint32_t> begin;    // per touched key: its run in grouped
  std::vector<uint32_t> fill;
  std::vector<uint32_t> grouped;  // positions grouped by key, ascending
  std::vector<Undo> undo;
  // Per set: the keys of the document's keyed characters in position order,
  // for its character pairs once the document is accepted.
  std::array<std::vector<uint32_t>, kSetCount> plainKeys;
  std::array<size_t, kSetCount> plainCount{};
  PairIndexWriter pairs;

  // Moves the full blocks at the front of a list to the set's spill file.
  void Spill(int setNumber, uint32_t key) {
    Set& set = sets[setNumber];
    KeyList& list = set.keys[key];
    if (list.bytes.size() < kPostingBlockSize || set.spillFailed) return;
    if (!set.spill) set.spill = std::tmpfile();
    const size_t blocks = list.bytes.size() / kPostingBlockSize;
    if (!set.spill ||
        std::fwrite(list.bytes.data(), kPostingBlockSize, blocks, set.spill) != blocks) {
      set.spillFailed = true;  // reported by Write; the bytes stay in memory
      return;
    }
    for (size_t b = 0; b < blocks; ++b) {
      const uint32_t block = static_cast<uint32_t>(set.chain.size());
      set.chain.push_back(kChainEnd);
      if (list.lastBlock == kChainEnd) {
        list.firstBlock = block;
      } else {
        set.chain[list.lastBlock] = block;
      }
      list.lastBlock = block;
    }
    list.bytes.EraseFront(blocks * kPostingBlockSize);
  }

  void SpillAll() {
    buffered = 0;
    for (int set = 0; set < kSetCount; ++set) {
      for (uint32_t key = 0; key < kIndexKeySlots; ++key) {
        Spill(set, key);
        buffered += sets[set].keys[key].bytes.size();
      }
    }
  }

  void Rollback() {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
      KeyList& list = sets[it->set].keys[it->key];
      list.bytes.resize(it->size);
      list.lastDocument = it->lastDocument;
    }
    undo.clear();
  }
};

CIndexWriter::CIndexWriter(std::vector<VariantGroup> groups, PositionRule rule)
    : state_(std::make_unique<State>()) {
  state_->rule = rule;
  const size_t usable = std::min<size_t>(groups.size(), kMaxVariantGroups);
  std::unordered_map<char32_t, std::vector<uint32_t>> keysOf;
  for (size_t ordinal = 0; ordinal < usable; ++ordinal) {
    const uint32_t key = variantKeyBase + static_cast<uint32_t>(ordinal);
    for (char32_t member : groups[ordinal]) {
      std::vector<uint32_t>& keys = keysOf[member];
      if (keys.empty() || keys.back() != key) keys.push_back(key);  // ordinals ascend
    }
  }
  for (const auto& [member, keys] : keysOf) {
    // A member without a key is never looked up: its characters are not indexed.
    const std::optional<uint32_t> memberKey = IndexKeyOf(member);
    if (!memberKey) continue;
    const auto begin = static_cast<uint32_t>(state_->variantKeys.size());
    state_->variantKeys.insert(state_->variantKeys.end(), keys.begin(), keys.end());
    if (state_->groupsOfKey.size() <= *memberKey) state_->groupsOfKey.resize(*memberKey + 1);
    state_->groupsOfKey[*memberKey] = {begin, static_cast<uint32_t>(keys.size())};
  }
}

CIndexWriter::~CIndexWriter() = default;

void CIndexWriter::SetSpillThreshold(size_t bytes) { state_->spillThreshold = bytes; }

void CIndexWriter::SetPairRunItems(size_t items) { state_->pairs.SetRunItems(items); }

void CIndexWriter::SetPairedShare(size_t share) { state_->pairs.SetPairedShare(share); }

bool CIndexWriter::AddDocument(const std::vector<IndexedRun>& runs, std::string_view documentName,
                               std::string& error) {
  State& s = *state_;
  const uint32_t recordIndex = s.documentCount;
  auto refuse = [&](const std::string& why) {
    s.Rollback();
    error = "document \"" + std::string(documentName) + "\" (record " +
            std::to_string(recordIndex) + "): " + why;
    return false;
  };
  s.undo.clear();
  if (recordIndex > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    return refuse("too many documents");
  }

  // The document's keyed characters in reading order. The working arrays
  // only grow, and are written through pointers with counts of their own:
  // a push_back per character reloaded the vector's end after every store.
  size_t units = 0;
  for (const IndexedRun& run : runs) units += run.text.size();
  if (s.characters.size() < units) s.characters.resize(units);
  KeyedCharacter* const characters = s.characters.data();
  size_t characterCount = 0;
  size_t variantEntries = 0;
  const bool sections = s.rule == PositionRule::sections;
  bool headingBegan = false;
  for (const IndexedRun& run : runs) {
    const std::u16string& text = run.text;
    headingBegan = headingBegan || (sections && run.sectionStart);
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t codePoint = text[i];
      if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() &&
          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      }
      const std::optional<uint32_t> key = IndexKeyOf(codePoint);
      if (!key) continue;
      if (sections && IsPunctuation(codePoint)) continue;
      std::pair<uint32_t, uint32_t> groups{0, 0};
      if (*key < s.groupsOfKey.size()) groups = s.groupsOfKey[*key];
      characters[characterCount++] = {*key,      groups.first,   groups.second,
                                      codePoint, run.annotation, headingBegan};
      headingBegan = false;
      variantEntries += groups.second;
    }
  }
  if (s.itemKeys.size() < characterCount + variantEntries) {
    s.itemKeys.resize(characterCount + variantEntries);
    s.itemPositions.resize(characterCount + variantEntries);
  }

  for (int set = 0; set < kSetCount; ++set) {
    // (key, position) items in reading order; positions count the set's
    // keyed characters.
    if (s.plainKeys[set].size() < characterCount) s.plainKeys[set].resize(characterCount);
    uint32_t* const itemKeys = s.itemKeys.data();
    uint32_t* const itemPositions = s.itemPositions.data();
    uint32_t* plainKeys = s.plainKeys[set].data();
    size_t items = 0;
    uint64_t position = 0;
    bool gapWaiting = false;
    for (size_t k = 0; k < characterCount; ++k) {
      const KeyedCharacter& c = characters[k];
      gapWaiting = gapWaiting || c.sectionStart;
      if (!SetTakesRun(set, c.annotation)) continue;
      if (gapWaiting && position > 0) {
        // The gap's positions hold no character, and no pair.
        const size_t end = static_cast<size_t>(position) + kSectionGap;
        if (s.plainKeys[set].size() < end + (characterCount - k)) {
          s.plainKeys[set].resize(end + (characterCount - k));
          plainKeys = s.plainKeys[set].data();
        }
        std::fill(plainKeys + position, plainKeys + end, PairIndexWriter::kNoPairKey);
        position = end;
      }
      gapWaiting = false;
      if (position > kMaxVariableNumber) {
        return refuse("it has more than " + WithThousands(uint64_t{kMaxVariableNumber} + 1) +
                      " indexed characters in its " + kSetLabel[set] + "; positions beyond " +
                      WithThousands(kMaxVariableNumber) + " cannot be written");
      }
      itemKeys[items] = c.key;
      itemPositions[items++] = static_cast<uint32_t>(position);
      plainKeys[position] = c.key;
      for (uint32_t g = 0; g < c.variantCount; ++g) {
        itemKeys[items] = s.variantKeys[c.variantBegin + g];
        itemPositions[items++] = static_cast<uint32_t>(position);
      }
      ++position;
    }
    s.plainCount[set] = static_cast<size_t>(position);

    // Group the positions by key (a stable counting sort: each key's
    // positions stay ascending).
    if (++s.currentStamp == 0) {
      std::fill(s.stamp.begin(), s.stamp.end(), 0);
      s.currentStamp = 1;
    }
    s.touched.clear();
    s.begin.clear();
    for (size_t i = 0; i < items; ++i) {
      const uint32_t key = itemKeys[i];
      if (s.stamp[key] != s.currentStamp) {
        s.stamp[key] = s.currentStamp;
        s.slotOfKey[key] = static_cast<uint32_t>(s.touched.size());
        s.touched.push_back(key);
        s.begin.push_back(0);
      }
      ++s.begin[s.slotOfKey[key]];
    }
    uint32_t total = 0;
    for (uint32_t& b : s.begin) {
      const uint32_t count = b;
      b = total;
      total += count;
    }
    s.begin.push_back(total);
    s.fill.assign(s.begin.begin(), s.begin.end() - 1);
    s.grouped.resize(total);
    for (size_t i = 0; i < items; ++i) {
      s.grouped[s.fill[s.slotOfKey[itemKeys[i]]]++] = itemPositions[i];
    }

    for (size_t t = 0; t < s.touched.size(); ++t) {
      const uint32_t key = s.touched[t];
      const uint32_t* first = s.grouped.data() + s.begin[t];
      const uint32_t* last = s.grouped.data() + s.begin[t + 1];
      size_t positionBytes = 0;
      uint32_t previous = 0;
      for (const uint32_t* p = first; p != last; ++p) {
        const uint32_t delta = *p - previous;
        positionBytes += VariableNumberLength(delta);
        previous = *p;
      }
      if (positionBytes > kMaxPositionBytes) {
        std::string what;
        if (key >= variantKeyBase) {
          what =
              "the characters of variant group " + std::to_string(key - variantKeyBase) + " occur";
        } else {
          for (size_t k = 0; k < characterCount; ++k) {
            const KeyedCharacter& c = characters[k];
            if (c.key == key) {
              what = "the character U+" + Hex(c.codePoint) + " occurs";
              break;
            }
          }
        }
        return refuse(what + " too often in its " + kSetLabel[set] + " (" +
                      WithThousands(positionBytes) + " position bytes, at most " +
                      WithThousands(kMaxPositionBytes) + ")");
      }
      State::KeyList& list = s.sets[set].keys[key];
      const uint32_t delta =
          list.lastDocument == kNoDocument ? recordIndex : recordIndex - list.lastDocument;
      if (delta > kMaxVariableNumber) {
        return refuse("it lies " + WithThousands(delta) +
                      " documents after the previous document holding its key " +
                      std::to_string(key) + "; document deltas beyond " +
                      WithThousands(kMaxVariableNumber) + " cannot be written");
      }
      s.undo.push_back({set, key, list.bytes.size(), list.lastDocument});
      const size_t entryStart = list.bytes.size();
      list.bytes.resize(entryStart + VariableNumberLength(delta) + 2 + positionBytes);
      uint8_t* out = list.bytes.data() + entryStart;
      out = PutVariableNumber(out, delta);
      *out++ = static_cast<uint8_t>(positionBytes & 0xFF);
      *out++ = static_cast<uint8_t>(positionBytes >> 8);
      previous = 0;
      for (const uint32_t* p = first; p != last; ++p) {
        out = PutVariableNumber(out, *p - previous);
        previous = *p;
      }
      list.lastDocument = recordIndex;
    }
  }

  // Accepted. Past the memory budget, every list gives its full blocks to the
  // spill files.
  for (const State::Undo& changed : s.undo) {
    s.buffered += s.sets[changed.set].keys[changed.key].bytes.size() - changed.size;
  }
  if (s.buffered > s.spillThreshold) s.SpillAll();
  s.undo.clear();
  for (int set = 0; set < kSetCount; ++set) {
    s.pairs.AddDocument(static_cast<size_t>(set), recordIndex, s.plainKeys[set].data(),
                        s.plainCount[set]);
  }
  ++s.documentCount;
  return true;
}

bool CIndexWriter::Write(const std::filesystem::path& folder, std::u16string_view name,
                         std::string& error) {
  PairIndexWriter::SetFiles pairFiles[kSetCount];
  for (int set = 0; set < kSetCount; ++set) {
    State::Set& data = state_->sets[set];
    if (data.spillFailed) {
      error = std::string("cannot write the temporary blocks of the ") + kSetLabel[set] +
              " index: " + std::strerror(errno);
      return false;
    }

    // The spilled blocks come first, then the rest of every list in key
    // order, each from a fresh block.
    std::vector<uint8_t> header(kHeaderTablesSize, 0);
    std::vector<uint32_t> chain = data.chain;
    for (uint32_t key = 0; key < kIndexKeySlots; ++key) {
      const State::KeyList& list = data.keys[key];
      uint32_t firstBlock = list.firstBlock;  // -1: the key occurs nowhere
      uint32_t lastDocument = 0;
      if (!list.bytes.empty()) {
        const size_t blocks = (list.bytes.size() + kPostingBlockSize - 1) / kPostingBlockSize;
        if (chain.size() + blocks > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
          error = std::string("the ") + kSetLabel[set] + " index would need more than " +
                  WithThousands(std::numeric_limits<int32_t>::max()) + " blocks";
          return false;
        }
        const uint32_t first = static_cast<uint32_t>(chain.size());
        if (list.lastBlock == kChainEnd) {
          firstBlock = first;
        } else {
          chain[list.lastBlock] = first;
        }
        for (size_t b = 1; b < blocks; ++b)
          chain.push_back(static_cast<uint32_t>(chain.size() + 1));
        chain.push_back(kChainEnd);
      }
      if (firstBlock != kChainEnd) lastDocument = list.lastDocument;
      PutLittleEndian32(&header[kFirstBlockTableOffset + 4 * key], firstBlock);
      PutLittleEndian32(&header[kLastDocumentTableOffset + 4 * key], lastDocument);
    }
    // A set without any list still gets one (zeroed) block: an empty
    // postings file cannot be mapped.
    const bool placeholderBlock = chain.empty();
    if (placeholderBlock) chain.push_back(kChainEnd);

    OutputFile postings;
    if (!postings.Open(IndexPostingsPath(folder, name, set), error)) {
      return false;
    }
    if (data.spill) {
      std::rewind(data.spill);
      std::vector<uint8_t> piece(256 * kPostingBlockSize);
      size_t left = data.chain.size() * kPostingBlockSize;
      while (left > 0) {
        const size_t want = std::min(left, piece.size());
        if (std::fread(piece.data(), 1, want, data.spill) != want) {
          error =
              std::string("cannot read the temporary blocks of the ") + kSetLabel[set] + " index";
          return false;
        }
        if (!postings.Write(piece.data(), want, error)) return false;
        left -= want;
      }
      // Append after the reads: a later AddDocument keeps spilling.
      std::fseek(data.spill, 0, SEEK_END);
    }
    static const std::vector<uint8_t> zeros(kPostingBlockSize, 0);
    for (uint32_t key = 0; key < kIndexKeySlots; ++key) {
      const ListBytes& bytes = data.keys[key].bytes;
      if (bytes.empty()) continue;
      const size_t padding =
          (kPostingBlockSize - bytes.size() % kPostingBlockSize) % kPostingBlockSize;
      if (!postings.Write(bytes.data(), bytes.size(), error) ||
          !postings.Write(zeros.data(), padding, error)) {
        return false;
      }
    }
    if (placeholderBlock && !postings.Write(zeros.data(), zeros.size(), error)) return false;
    if (!postings.Close(error)) return false;

    std::vector<uint8_t> chainBytes(4 * chain.size());
    for (size_t b = 0; b < chain.size(); ++b) PutLittleEndian32(&chainBytes[4 * b], chain[b]);
    OutputFile headerFile;
    if (!headerFile.Open(IndexHeaderPath(folder, name, set), error) ||
        !headerFile.Write(header.data(), header.size(), error) ||
        !headerFile.Write(chainBytes.data(), chainBytes.size(), error) ||
        !headerFile.Close(error)) {
      return false;
    }
    pairFiles[set] = {PairHeaderPath(folder, name, set),  PairPostingsPath(folder, name, set),
                      IndexHeaderPath(folder, name, set), IndexPostingsPath(folder, name, set),
                      header.size() + chainBytes.size(),  chain.size() * kPostingBlockSize};
  }
  return state_->pairs.Write(pairFiles, error);
}
