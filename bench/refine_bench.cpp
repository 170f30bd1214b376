// Sharper questions on a large collection: the distribution of a frequent
// character's hits after its search, exclusion and proximity against the
// plain "and" of the same terms, and a search within results against the
// same search over the whole collection. Goals: the distribution of 之 under
// 20 ms after the search; exclusion and proximity within 2x the "and"; the
// search within results no slower than the whole search. Beside them, the
// slowest kinds of the peer query set alone (goal: each under 1 ms).
//
// The collection folder is taken from MORVANE_REFINE_COLLECTION (default:
// build/bench-refine/collection of the source tree, the eight-fold replica
// of the demo that scripts/bench-refine makes).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "index/index.h"
#include "index/query.h"
#include "collection/catalog.h"
#include "views/searchlogic.h"

namespace {

std::filesystem::path CollectionFolder() {
  if (const char* folder = std::getenv("MORVANE_REFINE_COLLECTION")) return folder;
  return std::filesystem::path(MORVANE_SOURCE_DIR) / "build" / "bench-refine" / "collection";
}

// The index and catalog opened once for every case.
struct Collection {
  CIndex index;
  CCatalog catalog;
  bool open = false;
};

Collection& Open() {
  static const std::unique_ptr<Collection> collection = [] {
    auto c = std::make_unique<Collection>();
    c->index.SetFailureHook([](const std::string&) {});
    c->open = c->index.OpenIndex(CollectionFolder(), u"Index", 0) &&
              c->catalog.Load(c->index, CollectionFolder());
    return c;
  }();
  return *collection;
}

bool Ready(benchmark::State& state) {
  if (Open().open) return true;
  state.SkipWithError("no collection (scripts/bench-refine, or set MORVANE_REFINE_COLLECTION)");
  return false;
}

// The panel's search of a keyword over the whole collection.
SearchReport RunWhole(SearchPanelState& panel, const std::u16string& keyword, int mode = 0) {
  panel.searchMode = mode;
  panel.variantFlag = false;
  return panel.RunSearch(Open().index, Open().catalog, kWholeCollectionRange, keyword);
}

// The distribution after the search: the branches' characters are counted
// once per collection and target (the first call, measured apart).
void BM_DistributionAfterSearch(benchmark::State& state) {
  if (!Ready(state)) return;
  SearchPanelState panel;
  RunWhole(panel, u"之");
  panel.Distribution(Open().index, Open().catalog, kWholeCollectionRange);
  size_t rows = 0;
  for (auto _ : state) {
    rows = panel.Distribution(Open().index, Open().catalog, kWholeCollectionRange).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["pages"] = static_cast<double>(panel.results.size());
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_DistributionFirstCall(benchmark::State& state) {
  if (!Ready(state)) return;
  SearchPanelState panel;
  RunWhole(panel, u"之");
  for (auto _ : state) {
    panel.characters = CharacterCounts();
    benchmark::DoNotOptimize(
        panel.Distribution(Open().index, Open().catalog, kWholeCollectionRange).size());
  }
}

// Pairs of terms: frequent and frequent, frequent and rare-ish, two words.
struct Pair {
  const char16_t* first;
  const char16_t* second;
};
const Pair kPairs[] = {{u"之", u"人"}, {u"明月", u"故人"}, {u"江南", u"春"}};

enum Method { kAnd, kNot, kNotPartOf, kNear, kFirst };

// One engine search of a pair by one method: the "and" of both terms; the
// first term with pages holding the second dropped; the first term not
// counted inside the phrase of both; both terms within 10 characters; and
// the first term alone (what the phrase test refines: every match of it is
// looked at, where the "and" reads only the pages holding both).
void BM_Refined(benchmark::State& state) {
  if (!Ready(state)) return;
  const Pair& pair = kPairs[state.range(0)];
  const auto method = static_cast<Method>(state.range(1));
  const std::u16string first = pair.first;
  const std::u16string second = pair.second;
  QueryRefinements refinements;
  std::u16string keyword = first + u" " + second;
  if (method == kNot) {
    keyword = first;
    refinements.excluded = second;
  } else if (method == kNotPartOf) {
    keyword = first;
    refinements.notPartOf = first + second;
  } else if (method == kNear) {
    refinements.near = kDefaultNear;
  } else if (method == kFirst) {
    keyword = first;
  }
  CIndex& index = Open().index;
  const Query query = index.MakeQuery(keyword, false, refinements);
  int hits = 0;
  for (auto _ : state) {
    hits = index.Search(query, false);
    benchmark::DoNotOptimize(hits);
  }
  static const char* const kNames[] = {"and", "not", "not-part-of", "near", "first term"};
  state.SetLabel(std::string(kNames[method]));
  state.counters["pages"] = static_cast<double>(index.GetHitList().hitDocuments.size());
}

// The panel's search of the second term: over the whole collection, and
// within the results of the first term.
void BM_WholeSearch(benchmark::State& state) {
  if (!Ready(state)) return;
  const Pair& pair = kPairs[state.range(0)];
  SearchPanelState panel;
  for (auto _ : state) {
    RunWhole(panel, pair.second);
    benchmark::DoNotOptimize(panel.results.size());
  }
  state.counters["pages"] = static_cast<double>(panel.results.size());
}

void BM_SearchWithin(benchmark::State& state) {
  if (!Ready(state)) return;
  const Pair& pair = kPairs[state.range(0)];
  SearchPanelState wider;
  RunWhole(wider, pair.first);
  SearchPanelState panel;
  for (auto _ : state) {
    state.PauseTiming();
    panel = wider;
    state.ResumeTiming();
    panel.RunSearchWithin(Open().index, Open().catalog, kWholeCollectionRange,
                          std::u16string(pair.second));
    benchmark::DoNotOptimize(panel.results.size());
  }
  state.counters["pages"] = static_cast<double>(panel.results.size());
  state.counters["wider pages"] = static_cast<double>(wider.results.size());
}

// The slowest kinds of the peer query set, one engine search each (the peer
// benchmark times them among the others; here they can be profiled and
// compared alone): one key repeated with '?' between, A*B, a phrase with
// variants on (group lists, no pairs), and the most frequent character.
struct SlowKind {
  const char16_t* keyword;
  bool variants;
  const char* name;
};
const SlowKind kSlowKinds[] = {{u"不?不", false, "不?不"},
                               {u"春*秋", false, "春*秋"},
                               {u"龍门", true, "龍门 variants"},
                               {u"人", false, "人"}};

void BM_SlowKind(benchmark::State& state) {
  if (!Ready(state)) return;
  const SlowKind& kind = kSlowKinds[state.range(0)];
  CIndex& index = Open().index;
  const Query query = index.MakeQuery(kind.keyword, kind.variants);
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.Search(query, false));
  }
  state.SetLabel(kind.name);
  state.counters["pages"] = static_cast<double>(index.GetHitList().hitDocuments.size());
}

}  // namespace

BENCHMARK(BM_SlowKind)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistributionAfterSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistributionFirstCall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Refined)
    ->ArgsProduct({{0, 1, 2}, {kAnd, kNot, kNotPartOf, kNear, kFirst}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWithin)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
