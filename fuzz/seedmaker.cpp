// Writes the seed corpora of the fuzz targets from a collection our builder
// made (morvane-build collection) and the texts it was made from.
//
//   fuzz_seedmaker COLLECTION SOURCE UNIHAN OUT
//
// OUT/<target>/<name> for every target; the parts of each seed are described
// at the top of the target's file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzzinput.h"
#include "index/index.h"
#include "index/indexformat.h"
#include "index/pairset.h"
#include "collection/catalog.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kTablesSize = 1400000;

const std::u16string kKeywords[] = {u"學而", u"子曰 學", u"學*思",     u"不?而", u"關 雎 鳩",
                                    u"德",   u"𠀀",      u"*學**而*",  u"?",     u"學　而",
                                    u"学",   u"关关",    u"朋 樂 君子"};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz_seedmaker: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) {
    std::fprintf(stderr, "fuzz_seedmaker: cannot write %s\n", (folder / name).c_str());
    std::exit(1);
  }
}

std::string Bytes32(const std::vector<uint32_t>& values) {
  std::string bytes(values.size() * 4, '\0');
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// The header's table entries that differ from an empty index, as the index
// target reads them.
std::string SparseEntries(const std::string& header) {
  std::string entries;
  for (uint32_t key = 0; key < kIndexKeySlots && header.size() >= kTablesSize; ++key) {
    uint32_t first, last;
    std::memcpy(&first, header.data() + key * 4, 4);
    std::memcpy(&last, header.data() + kLastDocumentTableOffset + key * 4, 4);
    if (first == 0xFFFFFFFFu && last == 0) continue;
    entries.append(reinterpret_cast<const char*>(&key), 4);
    entries.append(reinterpret_cast<const char*>(&first), 4);
    entries.append(reinterpret_cast<const char*>(&last), 4);
  }
  return entries;
}

// The postings file as block records, each block without its trailing zero
// bytes (the last block exactly as it ends), as the index target reads them.
std::string BlockRecords(const std::string& postings) {
  std::string records;
  const size_t blocks = (postings.size() + kPostingBlockSize - 1) / kPostingBlockSize;
  for (size_t block = 0; block < blocks; ++block) {
    std::string bytes = postings.substr(block * kPostingBlockSize, kPostingBlockSize);
    if (block + 1 < blocks) {
      const size_t used = bytes.find_last_not_of('\0');
      bytes.resize(used == std::string::npos ? 0 : used + 1);
      if (bytes.empty()) continue;
    }
    const uint16_t number = static_cast<uint16_t>(block),
                   length = static_cast<uint16_t>(bytes.size());
    records.append(reinterpret_cast<const char*>(&number), 2);
    records.append(reinterpret_cast<const char*>(&length), 2);
    records += bytes;
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fuzz_seedmaker COLLECTION SOURCE UNIHAN OUT\n");
    return 2;
  }
  const fs::path collection = argv[1];
  const std::string source = ReadAll(argv[2]);
  const std::string unihan = ReadAll(argv[3]);
  const fs::path out = argv[4];

  const std::string storeHeader = ReadAll(collection / "Index-fl.h");
  const std::string storeContent = ReadAll(collection / "Index-fl.cnt");
  const std::string variantFile = ReadAll(collection / "yitizi.txt");
  const std::string catalogFile = ReadAll(collection / kCatalogFileName);

  CIndex index;
  if (!index.OpenIndex(collection, u"Index", indexKindFull)) return 1;
  CCatalog catalog;
  catalog.LoadBytes(catalogFile);

  int n = 0;
  for (const std::u16string& keyword : kKeywords) {
    const std::string name = "seed" + std::to_string(n++);
    const std::string query = CodeUnitBytes(keyword);
    Write(out / "store", name,
          PackParts({storeHeader, storeContent, query, std::string(1, n % 3)}));
    Write(out / "variants", name, PackParts({variantFile, query}));
    Write(out / "keyword", name, std::string(1, static_cast<char>(n % 12)) + query);

    std::u16string text = keyword;
    index.Search(index.MakeQuery(text, true), true);
    const HitList& hits = index.GetHitList();
    const uint16_t range = static_cast<uint16_t>(n % (catalog.NextRecord() + 1));
    Write(out / "catalog", name,
          PackParts({catalogFile, Bytes32(hits.hitDocuments), Bytes32(hits.hitCounts),
                     std::string(reinterpret_cast<const char*>(&range), 2)}));
  }
  index.CloseIndex();

  // One seed per index set, each with a few keywords.
  for (int kind = 0; kind < 3; ++kind) {
    const std::string header = ReadAll(IndexHeaderPath(collection, u"Index", kind));
    const std::string postings = ReadAll(IndexPostingsPath(collection, u"Index", kind));
    const std::string chain = header.size() > kTablesSize ? header.substr(kTablesSize) : "";
    // Three of a set's four seeds with its character pairs (the harness
    // writes their preamble), one without.
    const std::string pairHeader = ReadAll(PairHeaderPath(collection, u"Index", kind));
    // extendedCount, then what follows the preamble (the harness's part 8).
    const std::string pairEntries =
        pairHeader.size() >= kPairHeaderSize
            ? pairHeader.substr(12, 4) + pairHeader.substr(kPairHeaderSize)
            : "";
    const std::string pairPostings = ReadAll(PairPostingsPath(collection, u"Index", kind));
    for (int k = 0; k < 4; ++k) {
      const std::string options{static_cast<char>(k), static_cast<char>(kind)};
      const bool pairs = k != 2;
      Write(out / "index", "set" + std::to_string(kind) + "-" + std::to_string(k),
            PackParts({SparseEntries(header), chain, BlockRecords(postings), storeHeader,
                       storeContent, variantFile,
                       CodeUnitBytes(kKeywords[static_cast<size_t>(kind * 4 + k)]), options,
                       pairs ? pairEntries : "", pairs ? pairPostings : ""}));
    }
  }

  // Request targets of the server: every kind of answer, with options
  // byte 0 (GET to the server's own Host).
  static const char* const kServeTargets[] = {
      "/",
      "/app.js",
      "/Back.gif",
      "/api/catalog",
      "/api/search?q=%E5%AD%90&mode=or&target=notes&variants=1&range=1",
      "/api/search?q=%E5%AD%B8+%E4%B9%8B",
      "/api/results?q=%E5%AD%B8*%E4%B9%8B&page=1&target=main",
      "/api/export?q=%E5%AD%90&format=csv&range=2",
      "/api/export?q=%E5%AD%90&format=tsv",
      "/api/page?volume=3&page=2",
      "/api/hit?record=0&q=%E5%AD%90%3F%E5%AD%B8&html=1",
      "/hit/1?q=%E5%AD%90+%E5%AD%B8&target=main&variants=1",
      "/page/0",
  };
  int target = 0;
  for (const char* request : kServeTargets) {
    Write(out / "serve", "target" + std::to_string(target++), std::string(1, '\0') + request);
  }

  Write(out / "unihan", "whole", unihan);
  Write(out / "source", "whole", source);
  size_t start = 0, line = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    Write(out / "source", "line" + std::to_string(line++), source.substr(start, end - start + 1));
    start = end + 1;
  }
  return 0;
}
