// Query latency, decoding speed, OpenIndex time and index size on a generated
// collection: 24 million characters drawn from a Zipf distribution (s = 1)
// over 3,000 CJK characters, pages of about 500 characters (one run in five
// an annotation, a keyless '。' now and then), 300 two-member variant groups.
//
// The collection is written once into bench-cache/index-v1 beside the build's
// bin folder and reused by later runs (delete the folder to rebuild it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "index/index.h"
#include "index/indexwriter.h"
#include "store/filelistwriter.h"
#include "text/codeconverter.h"

namespace {

// CharacterOfRank steps 5 code points per rank, so ranks 0 to 2999 map to distinct characters from
// U+4E00 up to U+4E00 + 14995.
constexpr int kAlphabetSize = 3000;
// This is a floor, not an exact total: the page loop tests it only before starting a page, so the
// last page can carry the sum past it by up to 550 characters.
constexpr int64_t kTargetCharacters = 24000000;
// Each page gets 450 to 550 characters, from kPageLength - 50 plus random() % 101.
constexpr int kPageLength = 500;
// Pages are numbered 1 to 200 within a volume: page index 199 is b0\200.htm, and index 200 starts
// b1\1.htm.
constexpr int kPagesPerVolume = 200;
// The highest rank any group uses is 10 * 299 + 5 = 2995, which is still inside the alphabet.
constexpr int kGroups = 300;
// A new name gives a new cache folder whose stamp does not exist yet, so the collection is
// rebuilt.
constexpr char kCacheName[] = "index-v1";

// Character of Zipf rank r (0 = most frequent): spread over the CJK block.
char16_t CharacterOfRank(int rank) { return static_cast<char16_t>(0x4E00 + rank * 5); }

// Builds one character per listed rank; for example Ranks({0, 1}) gives U+4E00 followed by U+4E05.
std::u16string Ranks(std::initializer_list<int> ranks) {
  std::u16string text;
  for (int r : ranks) text += CharacterOfRank(r);
  return text;
}

// Group g: the characters of ranks 10g and 10g + 5.
std::vector<VariantGroup> Groups() {
  // Group 0 pairs rank 0 with rank 5, which is U+4E00 with U+4E19, so the most frequent character
  // has a variant partner.
  std::vector<VariantGroup> groups;
  for (int g = 0; g < kGroups; ++g) {
    groups.push_back({CharacterOfRank(10 * g), CharacterOfRank(10 * g + 5)});
  }
  return groups;
}

// The base is the parent of the executable's folder, found through /proc/self/exe. When that link
// cannot be read, the system temp folder is used instead.
std::filesystem::path CacheFolder() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  std::filesystem::path base =
      error ? std::filesystem::temp_directory_path() : executable.parent_path().parent_path();
  return base / "bench-cache" / kCacheName;
}

// textCharacters counts every generated character including '。', and keyedCharacters leaves '。'
// out. All three counts are saved to complete.txt in the order declared here.
struct CollectionFacts {
  std::filesystem::path folder;
  int64_t textCharacters = 0;
  int64_t keyedCharacters = 0;
  int64_t pages = 0;
};

// This ends the whole process, not just one benchmark. It is also the failure hook set by
// OpenOrFail.
void Fail(const std::string& message) {
  std::fprintf(stderr, "index_bench: %s\n", message.c_str());
  std::exit(1);
}

// Only converts UTF-16 to UTF-8, without escaping anything.
std::string Escape(std::u16string_view text) {
  std::string utf8;
  AppendUtf8(text, utf8, ConversionMode::lenient);
  return utf8;  // the generated text holds no HTML metacharacters
}

// Writes the collection unless the cache holds it; returns its facts.
CollectionFacts PrepareCollection() {
  CollectionFacts facts;
  facts.folder = CacheFolder();
  // The stamp is written last, after the store, the index and yitizi.txt. A build cut short
  // therefore leaves no stamp, and the next run rebuilds from scratch.
  const std::filesystem::path stamp = facts.folder / "complete.txt";
  {
    std::ifstream in(stamp);
    // The cache counts as complete only when all three numbers read back.
    if (in >> facts.textCharacters >> facts.keyedCharacters >> facts.pages) return facts;
  }
  // Clears whatever an interrupted build left behind.
  std::filesystem::remove_all(facts.folder);
  std::filesystem::create_directories(facts.folder);
  const auto started = std::chrono::steady_clock::now();

  std::vector<double> cumulative(kAlphabetSize);
  double sum = 0;
  // cumulative[r] is the sum of 1/(k+1) for k <= r: 1, 1.5, 1.833 and so on. A uniform draw in [0,
  // sum) then picks rank r with weight 1/(r+1).
  for (int r = 0; r < kAlphabetSize; ++r) cumulative[r] = (sum += 1.0 / (r + 1));
  // A fixed seed repeats the same text on every rebuild that uses the same standard library.
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> uniform(0, sum);
  auto nextCharacter = [&] {
    const double u = uniform(random);
    // upper_bound finds the first cumulative value above u, so u = 0.7 gives rank 0 and u = 1.2
    // gives rank 1.
    const int rank = static_cast<int>(std::upper_bound(cumulative.begin(), cumulative.end(), u) -
                                      cumulative.begin());
    // If u rounds up to sum, upper_bound returns end and the rank would be 3000; the min clamps it
    // to 2999.
    return CharacterOfRank(std::min(rank, kAlphabetSize - 1));
  };

  const std::vector<VariantGroup> groups = Groups();
  CIndexWriter writer(groups);
  CFileListWriter store;
  std::string error;
  if (!store.Create(facts.folder, u"Index", 100, error)) Fail(error);
  while (facts.textCharacters < kTargetCharacters) {
    // Page index 0 gets number 1 and name b0\1.htm.
    const int64_t page = facts.pages++;
    const int number = static_cast<int>(page % kPagesPerVolume) + 1;
    const std::string name =
        "b" + std::to_string(page / kPagesPerVolume) + "\\" + std::to_string(number) + ".htm";
    const int length = kPageLength - 50 + static_cast<int>(random() % 101);
    std::vector<IndexedRun> runs;
    IndexedRun run;
    for (int i = 0; i < length; ++i) {
      // About one character in 16 is '。', and it is left out of keyedCharacters.
      if (random() % 16 == 0) {
        run.text += u'。';
      } else {
        run.text += nextCharacter();
        ++facts.keyedCharacters;
      }
      // A run ends with chance 1/60 at each character, and always at the page's end. The flag
      // drawn here is for the run that follows, so the first run of a page keeps a default
      // IndexedRun's flag, and about one later run in five is an annotation.
      if (random() % 60 == 0 || i + 1 == length) {
        runs.push_back(run);
        run = {};
        run.annotation = random() % 5 == 0;
      }
    }
    facts.textCharacters += length;
    std::string cell;
    // Annotation runs get the same font markup that the compose benchmark uses for notes; other
    // runs become paragraphs.
    for (const IndexedRun& r : runs) {
      cell += r.annotation ? "<font size=-1 color=\"#993366\">" + Escape(r.text) + "</font>"
                           : "<p>" + Escape(r.text) + "</p>";
    }
    const std::string label = "<small>" + name + "</small>";
    // Even-numbered pages put the text in the first cell and the label in the second; odd-numbered
    // pages swap them.
    const bool even = number % 2 == 0;
    const std::string document = "<html><head><title>" + name +
                                 "</title></head><body><TABLE><tr><TD>" + (even ? cell : label) +
                                 "</TD><TD>" + (even ? label : cell) +
                                 "</TD></tr></TABLE></body></html>";
    // Each page goes to the index writer and to the store in the same order.
    if (!writer.AddDocument(runs, name, error) || !store.Add(name, document, error)) Fail(error);
  }
  if (!store.Finish(static_cast<int32_t>(facts.pages), error)) Fail(error);
  if (!writer.Write(facts.folder, u"Index", error)) Fail(error);
  // One line per group, as two uppercase hex code points; group 0 is written as 4E00,4E19.
  std::ofstream variants(facts.folder / "yitizi.txt", std::ios::binary);
  for (const VariantGroup& group : groups) {
    char line[64];
    std::snprintf(line, sizeof line, "%X,%X\n", static_cast<unsigned>(group[0]),
                  static_cast<unsigned>(group[1]));
    variants << line;
  }
  variants.close();
  // Written only after every other file is complete.
  std::ofstream(stamp) << facts.textCharacters << ' ' << facts.keyedCharacters << ' ' << facts.pages
                       << '\n';
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "index_bench: wrote %lld pages, %lld characters in %.1f s to %s\n",
               static_cast<long long>(facts.pages), static_cast<long long>(facts.textCharacters),
               seconds, facts.folder.c_str());
  return facts;
}

// Builds on the first call and reuses the result after that. main calls this before registering
// anything, so building the collection is never timed.
const CollectionFacts& Collection() {
  static const CollectionFacts facts = PrepareCollection();
  return facts;
}

// Any reason passed to the hook exits through Fail. OpenIndex's return value is not checked here.
void OpenOrFail(CIndex& index, int kind) {
  index.SetFailureHook([](const std::string& reason) {
    Fail("the index does not open (" + reason + ")");
  });
  index.OpenIndex(Collection().folder, u"Index", kind);
}

// Each iteration opens and then closes the full index, so the time covers both.
void BM_OpenIndex(benchmark::State& state) {
  CIndex index;
  for (auto _ : state) {
    OpenOrFail(index, indexKindFull);
    index.CloseIndex();
  }
}

// One query, searched again and again; counters give its documents and
// places, items are the places (for a single character: positions decoded).
void BM_Query(benchmark::State& state, std::u16string query, bool all, bool variants) {
  // The index is opened once, outside the timed loop.
  CIndex index;
  OpenOrFail(index, indexKindFull);
  for (auto _ : state) {
    std::u16string text = query;
    // The query is rebuilt every iteration, so MakeQuery is timed too. all == true passes false to
    // Search, and all == false (the or3 rows) passes true.
    benchmark::DoNotOptimize(all ? index.Search(index.MakeQuery(text, variants), false)
                                 : index.Search(index.MakeQuery(text, variants), true));
  }
  // These figures come from the last iteration's hit list.
  const HitList& hits = index.GetHitList();
  uint64_t places = 0;
  for (uint32_t count : hits.hitCounts) places += count;
  state.counters["documents"] = static_cast<double>(hits.hitCount);
  state.counters["places"] = static_cast<double>(places);
  // places times iterations, so items per second reads as places per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * places));
}

void BM_IndexSize(benchmark::State& state) {
  const CollectionFacts& facts = Collection();
  // The loop only satisfies the framework, because the sizes are fixed.
  for (auto _ : state) benchmark::DoNotOptimize(facts.pages);
  uint64_t bytes[3] = {};
  // bytes is indexed by the kind value, so the three kinds have to be 0, 1 and 2.
  for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
    bytes[kind] = std::filesystem::file_size(IndexHeaderPath(facts.folder, u"Index", kind)) +
                  std::filesystem::file_size(IndexPostingsPath(facts.folder, u"Index", kind));
  }
  state.counters["characters"] = static_cast<double>(facts.textCharacters);
  state.counters["pages"] = static_cast<double>(facts.pages);
  // Header plus postings per generated character, '。' included; for example 48,000,000 bytes over
  // 24,000,000 characters gives 2.0.
  state.counters["full_B_per_char"] =
      static_cast<double>(bytes[indexKindFull]) / facts.textCharacters;
  state.counters["all3_B_per_char"] =
      static_cast<double>(bytes[0] + bytes[1] + bytes[2]) / facts.textCharacters;
}

}  // namespace

// Benchmarks run in registration order, and each query row becomes one benchmark named Query/
// followed by its name.
int main(int argc, char** argv) {
  Collection();
  benchmark::RegisterBenchmark("OpenIndex", BM_OpenIndex)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("IndexSize", BM_IndexSize)->Iterations(1);
  struct Query {
    const char* name;
    std::u16string text;
    bool all;
    bool variants;
  } queries[] = {
      {"1char/frequent", Ranks({0}), true, false},
      {"1char/rare", Ranks({2000}), true, false},
      {"2char/frequent", Ranks({0, 1}), true, false},
      {"2char/rare", Ranks({100, 200}), true, false},
      {"4char/frequent", Ranks({0, 1, 2, 3}), true, false},
      {"4char/rare", Ranks({0, 1, 2, 50}), true, false},
      {"question/frequent", Ranks({0}) + u"?" + Ranks({1}), true, false},
      {"star/frequent", Ranks({0}) + u"*" + Ranks({1}), true, false},
      {"star/rare", Ranks({1500}) + u"*" + Ranks({2000}), true, false},
      {"and3/frequent", Ranks({0}) + u" " + Ranks({1}) + u" " + Ranks({2}), true, false},
      {"or3/frequent", Ranks({0}) + u" " + Ranks({1}) + u" " + Ranks({2}), false, false},
      {"and3/mixed", Ranks({0, 1}) + u" " + Ranks({2000}) + u" " + Ranks({7}), true, false},
      {"or3/rare", Ranks({1500}) + u" " + Ranks({2000}) + u" " + Ranks({2500}), false, false},
      {"variants/1char", Ranks({0}), true, true},
      {"variants/2char", Ranks({0, 1}), true, true},
  };
  for (const Query& q : queries) {
    benchmark::RegisterBenchmark((std::string("Query/") + q.name).c_str(), BM_Query, q.text, q.all,
                                 q.variants)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  // Any argument the framework did not consume ends the run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
