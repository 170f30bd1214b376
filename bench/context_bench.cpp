// Context of a result page: 100 rows of RecordHitContext (the first hit with
// about 12 characters a side) on the demo collection, for a few kinds of
// keyword. Goal: under 20 ms per 100 rows.
//
// The collection folder is taken from MORVANE_DEMO (default: demo/collection
// of the source tree, made by scripts/prepare-demo).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "index/context.h"
#include "index/index.h"
#include "index/query.h"

namespace {

std::filesystem::path DemoFolder() {
  if (const char* folder = std::getenv("MORVANE_DEMO")) return folder;
  return std::filesystem::path(MORVANE_SOURCE_DIR) / "demo" / "collection";
}

struct Keyword {
  const char16_t* text;
  bool variants;
};
const Keyword kKeywords[] = {
    {u"之", false},     // the most frequent character: long pages of hits
    {u"子曰", false},   // a phrase
    {u"不?之", false},  // '?'
    {u"天*地", false},  // '*'
    {u"國", true},      // variants on
};

void BM_HundredContexts(benchmark::State& state) {
  const Keyword& keyword = kKeywords[state.range(0)];
  CIndex index;
  index.SetFailureHook([](const std::string&) {});
  if (!index.OpenIndex(DemoFolder(), u"Index", 0)) {
    state.SkipWithError("no demo collection (scripts/prepare-demo, or set MORVANE_DEMO)");
    return;
  }
  const Query query = index.MakeQuery(keyword.text, keyword.variants);
  index.Search(query, false);
  std::vector<uint32_t> rows = index.GetHitList().hitDocuments;
  if (rows.size() > 100) rows.resize(100);
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (uint32_t record : rows) {
      HitContext context;
      found += RecordHitContext(index, static_cast<int32_t>(record), query, 0, context) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["with context"] = static_cast<double>(found);
  state.SetLabel(std::to_string(index.GetHitList().hitCount) + " results");
}
BENCHMARK(BM_HundredContexts)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
