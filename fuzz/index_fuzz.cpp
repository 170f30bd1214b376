// Index set opening and query evaluation over it, with the hit pages.
//   parts: 0 header table entries, 1 nextBlockTable (as stored),
//          2 postings blocks, 3 store header, 4 store content,
//          5 variant file, 6 keyword (UTF-16 code units),
//          7 options (byte 0: bit 0 any instead of all, bit 1 variants,
//                     bit 2 pair files of version 2;
//                     byte 1: index set 0..2),
//          8 pair header after its stamps (extendedCount, then the
//            entries, 24 bytes each, and the extended pairs, as stored),
//          9 pair postings (as stored, at most kMaxPairPostings bytes)
//
// The header's fixed tables take 1.4 MB; the input holds only the entries
// that differ from an empty index, as 12-byte records
//   key (uint32) firstBlock (int32) lastDocument (uint32)
// (little-endian; a key beyond the table is taken modulo its size). The
// harness patches them through a writable mapping into a header file it
// keeps and undoes them after the run, so each input costs its own size, not
// the table's, and no system call per entry.
//
// Parts 8 and 9 make the set's character-pair files: the harness writes the
// preamble's magic, version and stamps (the sizes of the index files it
// wrote), so that the engine reads the pairs; part 8 gives the preamble's
// extendedCount in its first 4 bytes and the rest of the header after them.
// Without part 8 the set has no pair files.
//
// The postings file is mostly zero bytes (each list fills its last block
// only partly), so the input holds its blocks as records
//   block (uint16, taken modulo kMaxBlocks) length (uint16) bytes
// of which at most 4096 bytes count; the file ends after the last block
// given, its last block cut after the bytes given (so a short final block
// can be made) and every other byte is 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzzinput.h"
#include "index/index.h"
#include "index/indexformat.h"
#include "index/pairset.h"

namespace {

constexpr uint64_t kTablesSize = 1400000;
constexpr int kMaxHitPages = 8;
constexpr uint32_t kMaxBlocks = 1024;
constexpr size_t kMaxPairPostings = size_t{1} << 18;

// The file's bytes; one buffer kept between runs, so that a large file costs
// no fresh pages each time, and made again only when the records changed.
const std::string& PostingsFile(std::string_view records) {
  static std::string file, madeFrom;
  static bool made = false;
  if (made && records == madeFrom) return file;
  made = true;
  madeFrom.assign(records);
  file.clear();
  size_t at = 0;
  while (at + 4 <= records.size()) {
    const uint32_t block = (static_cast<unsigned char>(records[at]) |
                            static_cast<unsigned char>(records[at + 1]) << 8) %
                           kMaxBlocks;
    const size_t length = static_cast<unsigned char>(records[at + 2]) |
                          static_cast<unsigned char>(records[at + 3]) << 8;
    at += 4;
    std::string_view bytes = records.substr(at, length);
    at += bytes.size();
    if (bytes.size() > kPostingBlockSize) bytes = bytes.substr(0, kPostingBlockSize);
    const size_t start = static_cast<size_t>(block) * kPostingBlockSize;
    if (file.size() < start + bytes.size()) file.resize(start + bytes.size(), '\0');
    file.replace(start, bytes.size(), bytes);
  }
  return file;
}

uint32_t Read32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The kept header file of one index set: its descriptor, its tables mapped
// writable (what the harness stores there, the engine reads through its own
// mapping of the same file) and the chain it holds after them.
struct KeptHeader {
  int descriptor = -1;
  unsigned char* tables = nullptr;
  std::string chain;
};

// The kept header file of the full-text, annotation and main-text sets: the
// empty index's tables (every firstBlock -1, every lastDocument 0) and no
// chain.
KeptHeader& HeaderFile(int kind) {
  static KeptHeader headers[3];
  KeptHeader& header = headers[kind];
  if (header.tables != nullptr) return header;
  static const char* const kNames[3] = {"Index-idx.h", "Index_desc-idx.h", "Index_content-idx.h"};
  std::string empty(kTablesSize, '\0');
  std::memset(empty.data(), 0xFF, kIndexKeySlots * 4);
  PutFile(kNames[kind], empty);
  header.descriptor = ::open((FuzzFolder() / kNames[kind]).c_str(), O_RDWR | O_CLOEXEC);
  if (header.descriptor < 0) __builtin_trap();
  void* tables =
      ::mmap(nullptr, kTablesSize, PROT_READ | PROT_WRITE, MAP_SHARED, header.descriptor, 0);
  if (tables == MAP_FAILED) __builtin_trap();
  header.tables = static_cast<unsigned char*>(tables);
  return header;
}

// Makes the chain after the tables hold exactly chain.
void PutChain(KeptHeader& header, std::string_view chain) {
  if (chain == header.chain) return;
  header.chain.assign(chain);
  if (::ftruncate(header.descriptor, static_cast<off_t>(kTablesSize)) != 0) __builtin_trap();
  if (::pwrite(header.descriptor, chain.data(), chain.size(), static_cast<off_t>(kTablesSize)) !=
      static_cast<ssize_t>(chain.size()))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = SplitParts(data, size, 10);
  const std::string_view options = parts[7];
  const bool any = !options.empty() && (options[0] & 1);
  const bool variants = !options.empty() && (options[0] & 2);
  const int kind = options.size() > 1 ? static_cast<unsigned char>(options[1]) % 3 : 0;
  static const char* const kPostings[3] = {"Index-idx.m", "Index_desc-idx.m",
                                           "Index_content-idx.m"};

  KeptHeader& header = HeaderFile(kind);
  std::vector<uint32_t> keys;
  for (size_t at = 0; at + 12 <= parts[0].size(); at += 12) {
    const uint32_t key = Read32(parts[0], at) % kIndexKeySlots;
    std::memcpy(header.tables + key * 4ull, parts[0].data() + at + 4, 4);
    std::memcpy(header.tables + kLastDocumentTableOffset + key * 4ull, parts[0].data() + at + 8, 4);
    keys.push_back(key);
  }
  PutChain(header, parts[1]);
  const std::string& postings = PostingsFile(parts[2]);
  PutFile(kPostings[kind], postings);
  static const char* const kPairHeaders[3] = {"Index-pair.h", "Index_desc-pair.h",
                                              "Index_content-pair.h"};
  static const char* const kPairPostings[3] = {"Index-pair.m", "Index_desc-pair.m",
                                               "Index_content-pair.m"};
  if (parts[8].empty()) {
    RemoveFile(kPairHeaders[kind]);
  } else {
    std::string pairHeader(kPairHeaderSize, '\0');
    std::memcpy(pairHeader.data(), kPairMagic, sizeof kPairMagic);
    // Both versions read: every pair listed (2), or pairs of paired
    // characters with the characters' samples (3).
    const uint32_t version =
        !options.empty() && (options[0] & 4) ? kPairVersionAllPairs : kPairVersion;
    const uint64_t headerSize = kTablesSize + parts[1].size(), postingsSize = postings.size();
    std::memcpy(pairHeader.data() + 8, &version, 4);
    std::memcpy(pairHeader.data() + 16, &headerSize, 8);
    std::memcpy(pairHeader.data() + 24, &postingsSize, 8);
    std::memcpy(pairHeader.data() + 12, parts[8].data(), std::min<size_t>(4, parts[8].size()));
    if (parts[8].size() > 4) pairHeader.append(parts[8], 4);
    PutFile(kPairHeaders[kind], pairHeader);
    PutFile(kPairPostings[kind], parts[9].substr(0, kMaxPairPostings));
  }
  PutFile("Index-fl.h", parts[3]);
  PutFile("Index-fl.cnt", parts[4]);
  PutFile("yitizi.txt", parts[5]);

  CIndex index;
  index.SetFailureHook([](const std::string&) {});
  if (index.OpenIndex(FuzzFolder(), u"Index", kind)) {
    std::u16string keyword = CodeUnits(parts[6]);
    const std::u16string query = keyword;
    any ? index.Search(index.MakeQuery(keyword, variants), true)
        : index.Search(index.MakeQuery(keyword, variants), false);
    const HitList hits = index.GetHitList();
    const int32_t records = index.Store().GetRecordCount();
    std::string page;
    for (int32_t i = 0; i < hits.hitCount && i < kMaxHitPages; ++i) {
      const uint32_t record = hits.hitDocuments[static_cast<size_t>(i)];
      // A hit names a document of the store; anything else is damage that
      // must have ended the list.
      if (record >= static_cast<uint32_t>(records)) __builtin_trap();
      index.ComposeHitPage(static_cast<int32_t>(record), page, index.MakeQuery(query, variants),
                           kind);
    }
  }
  index.CloseIndex();

  const uint32_t none = 0xFFFFFFFFu, zero = 0;
  for (uint32_t key : keys) {
    std::memcpy(header.tables + key * 4ull, &none, 4);
    std::memcpy(header.tables + kLastDocumentTableOffset + key * 4ull, &zero, 4);
  }
  return 0;
}
