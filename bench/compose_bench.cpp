// ComposePage on a 10 KB stored page of Chinese text with annotations, read
// from a store on disk, for three kinds of query: one two-character word, a
// three-word query with '?' and '*', and a query expanded to 12 variant forms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "store/filelist.h"
#include "store/filelistwriter.h"

namespace {

constexpr std::string_view kNoteStart = "<font size=-1 color=\"#993366\">";
constexpr std::string_view kNoteEnd = "</font>";

// A stored page of about 10 KB: a title, a narrow first cell, and a second
// cell of classical text in paragraphs with a note every few phrases.
std::string MakeStoredPage() {
  const std::vector<std::string> phrases = {
      "天下之大",     "子曰學而時習之", "不亦說乎",     "道可道非常道", "名可名非常名",
      "國家之本在民", "天命之謂性",     "率性之謂道",   "修道之謂教",   "君子務本",
      "本立而道生",   "天之道",         "德不孤必有鄰", "国家將興",     "天下有道",
      "子曰君子不器", "知之為知之",     "溫故而知新",
  };
  const std::vector<std::string> notes = {"疏曰此言天下之事", "注云道者德之本也", "音義圀家反",
                                          "正義曰子者男子之通稱"};
  std::mt19937 random(12);
  std::string cell;
  int phrase = 0;
  while (cell.size() < 10000) {
    cell += "<p>";
    for (int i = 0; i < 6; ++i) {
      cell += phrases[random() % phrases.size()];
      cell += (++phrase % 2) ? "，" : "。";
      if (phrase % 4 == 0) {
        cell += kNoteStart;
        cell += notes[random() % notes.size()];
        cell += kNoteEnd;
      }
    }
    cell += "<br>";
  }
  return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
         "<title>卷第一 學而</title></head><body><table><tr><TD width=80>第十三頁</TD>"
         "<TD width=450>" +
         cell + "</TD></tr></table></body></html>";
}

// One store in a temporary directory, written once and removed at exit.
class BenchStore {
 public:
  BenchStore() {
    dir_ = std::filesystem::temp_directory_path() /
           ("morvane-compose-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    CFileListWriter writer;
    std::string error;
    const std::string page = MakeStoredPage();
    pageBytes_ = page.size();
    // An odd page number: the second cell, which holds the text, is marked.
    if (!writer.Create(dir_, u"Index", 100, error) || !writer.Add("vol1\\0013.htm", page, error) ||
        !writer.Finish(1, error) || !store_.Open(dir_, u"Index")) {
      std::fprintf(stderr, "compose_bench: cannot write the store: %s\n", error.c_str());
      std::exit(1);
    }
  }
  ~BenchStore() {
    store_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  CFileList& store() { return store_; }
  std::size_t pageBytes() const { return pageBytes_; }

 private:
  std::filesystem::path dir_;
  CFileList store_;
  std::size_t pageBytes_ = 0;
};

BenchStore& Store() {
  static BenchStore store;
  return store;
}

void Compose(benchmark::State& state, std::u16string_view query) {
  CFileList& store = Store().store();
  std::string page;
  int anchors = 0;
  for (auto _ : state) {
    page.clear();
    anchors = store.ComposePage(0, page, query, 0);
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["anchors"] = anchors;
  state.counters["storedBytes"] = static_cast<double>(Store().pageBytes());
  state.counters["composedBytes"] = static_cast<double>(page.size());
}

void BM_ComposeOneWord(benchmark::State& state) { Compose(state, u"天下"); }

void BM_ComposeWildcards(benchmark::State& state) { Compose(state, u"天?之 子*之 道德"); }

// The index passes a variant-expanded query as all forms separated by spaces;
// three of these twelve forms occur on the page.
void BM_ComposeTwelveForms(benchmark::State& state) {
  Compose(state, u"國家 国家 囯家 圀家 國傢 国傢 囯傢 圀傢 國冢 国冢 囯冢 圀冢");
}

BENCHMARK(BM_ComposeOneWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeWildcards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeTwelveForms)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
