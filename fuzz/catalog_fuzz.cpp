// Catalog reading, the catalog tree and the result list over it; the
// catalog part read as a library file too.
//   parts: 0 catalog file, 1 hit documents (uint32 each, little-endian),
//          2 their counts (uint32 each), 3 range (uint16: catalog record
//          index of the search range, 0 the root)
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzinput.h"
#include "collection/catalog.h"
#include "collection/library.h"
#include "views/resultlist.h"

namespace {

std::vector<uint32_t> Numbers(std::string_view bytes) {
  std::vector<uint32_t> numbers(bytes.size() / 4);
  if (!numbers.empty()) std::memcpy(numbers.data(), bytes.data(), numbers.size() * 4);
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = SplitParts(data, size, 4);
  CCatalog catalog;
  catalog.LoadBytes(parts[0]);
  const int records = catalog.NextRecord();
  for (int i = 0; i <= records; ++i) {
    catalog.Record(i);
    catalog.Node(i);
    catalog.TreeParent(i);
    catalog.ScopeNode(i);
  }
  (void)catalog.OutlineText();

  std::vector<uint32_t> documents = Numbers(parts[1]);
  std::vector<uint32_t> counts = Numbers(parts[2]);
  uint16_t rangeIndex = 0;
  if (parts[3].size() >= 2) std::memcpy(&rangeIndex, parts[3].data(), 2);
  const ContentsNodeTag* range = rangeIndex == 0 ? &catalog.Root() : catalog.ScopeNode(rangeIndex);
  std::vector<SearchNodeTag> results;
  const int places = BuildResultList(range, documents, counts, results);
  (void)ResultSummary(static_cast<int>(results.size()), places);

  // A library file read never names a folder outside the library, and what
  // it read is written back as it reads again.
  std::vector<LibraryMember> members;
  LibraryError error;
  if (ParseLibraryText(parts[0], members, error)) {
    for (const LibraryMember& member : members) {
      if (!IsMemberFolderName(member.folder)) __builtin_trap();
    }
    std::vector<LibraryMember> again;
    if (!ParseLibraryText(LibraryText(members), again, error) || again.size() != members.size()) {
      __builtin_trap();
    }
  }
  return 0;
}
