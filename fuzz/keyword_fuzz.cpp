// Keyword parsing and query evaluation over a real collection: the one our
// builder makes from the seed source, built once when the target starts.
//   input: byte 0 options (bit 0 any instead of all, bit 1 variants,
//          bits 2-3 index set 0..2), then the keyword as UTF-16 code units
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "collection.h"
#include "fuzzinput.h"
#include "index/index.h"

namespace {

constexpr int kMaxHitPages = 4;

// The open collection, one per index set.
CIndex& Collection(int kind) {
  static CIndex indexes[3];
  static const bool built = [] {
    CollectionFigures figures;
    std::string error;
    const auto folder = FuzzFolder() / "collection";
    if (!BuildCollection(MORVANE_FUZZ_SEED_SOURCE, folder, MORVANE_FUZZ_SEED_VARIANTS, figures,
                         error)) {
      std::fprintf(stderr, "cannot build the seed collection: %s\n", error.c_str());
      std::abort();
    }
    for (int k = 0; k < 3; ++k) {
      if (!indexes[k].OpenIndex(folder, kCollectionBaseName, k)) std::abort();
    }
    return true;
  }();
  (void)built;
  return indexes[kind];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool any = data[0] & 1;
  const bool variants = data[0] & 2;
  const int kind = ((data[0] >> 2) & 3) % 3;
  CIndex& index = Collection(kind);
  const std::u16string query =
      CodeUnits(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  std::u16string keyword = query;
  (void)Query(keyword).WordCount();
  any ? index.Search(index.MakeQuery(keyword, variants), true)
      : index.Search(index.MakeQuery(keyword, variants), false);
  const HitList& hits = index.GetHitList();
  const int32_t records = index.Store().GetRecordCount();
  std::string page;
  for (int32_t i = 0; i < hits.hitCount && i < kMaxHitPages; ++i) {
    const uint32_t record = hits.hitDocuments[static_cast<size_t>(i)];
    if (record >= static_cast<uint32_t>(records)) __builtin_trap();
    index.ComposeHitPage(static_cast<int32_t>(record), page, index.MakeQuery(query, variants),
                         kind);
  }
  return 0;
}
