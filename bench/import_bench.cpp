// The importers' reading rate on one core: import-kanripo over copies of the
// Kanseki Repository samples in corpora/kanripo (each copy under an ID of
// its own), and import-text over a folder of plain UTF-8 volumes; the source
// lines go to a discarding stream. Bytes per second count the files read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "kanripo.h"
#include "plaintext.h"

namespace fs = std::filesystem;

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

fs::path Scratch(const char* name) {
  fs::path path = fs::temp_directory_path() /
                  ("morvane-import-bench-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// kCopies copies of the three sample texts, the IDs' digits replaced so
// that no two are alike (KR1h0004 -> KR1h1004, KR1h2004 ...).
constexpr int kCopies = 40;

fs::path KanripoCopies() {
  static const fs::path folder = [] {
    const fs::path samples = fs::path(MORVANE_SOURCE_DIR) / "corpora" / "kanripo";
    const fs::path out = Scratch("kanripo");
    for (const auto& text : fs::directory_iterator(samples)) {
      if (!text.is_directory()) continue;
      const std::string id = text.path().filename().string();
      for (int copy = 0; copy < kCopies; ++copy) {
        std::string newId = id;
        newId[4] = static_cast<char>('0' + copy % 10);
        newId[5] = static_cast<char>('0' + copy / 10);
        fs::create_directories(out / newId);
        for (const auto& file : fs::directory_iterator(text.path())) {
          std::string name = file.path().filename().string();
          if (name.rfind(id, 0) == 0) name = newId + name.substr(id.size());
          fs::copy_file(file.path(), out / newId / name);
        }
      }
    }
    return out;
  }();
  return folder;
}

// 200 volumes of 100 KB: lines of 40 characters, a page marker every 20.
fs::path PlainFolder() {
  static const fs::path folder = [] {
    const fs::path out = Scratch("text");
    const std::string line = "子曰學而時習之不亦說乎有朋自遠方來不亦樂乎人不知而不慍不亦君子乎有子曰其為人也孝\n";
    for (int book = 0; book < 10; ++book) {
      const fs::path dir = out / "經" / ("書" + std::to_string(book));
      fs::create_directories(dir);
      for (int volume = 0; volume < 20; ++volume) {
        std::ofstream file(dir / ("卷" + std::to_string(volume) + ".txt"), std::ios::binary);
        for (int i = 0; size_t(i) * line.size() < 100000; ++i) {
          if (i % 20 == 0) file << "<pb:" << i / 20 + 1 << "a>\n";
          file << line;
        }
      }
    }
    return out;
  }();
  return folder;
}

void BM_ImportKanripo(benchmark::State& state) {
  const fs::path folder = KanripoCopies();
  NullBuffer buffer;
  std::ostream out(&buffer);
  uint64_t bytes = 0;
  for (auto _ : state) {
    KanripoFigures figures;
    std::vector<std::string> warnings;
    std::string error;
    if (!ImportKanripo({folder}, {}, out, figures, warnings, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    bytes += figures.bytesRead;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ImportKanripo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ImportText(benchmark::State& state) {
  const fs::path folder = PlainFolder();
  NullBuffer buffer;
  std::ostream out(&buffer);
  uint64_t bytes = 0;
  for (auto _ : state) {
    PlainTextFigures figures;
    std::vector<std::string> warnings;
    std::string error;
    if (!ImportPlainText(folder, out, figures, warnings, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    bytes += figures.bytesRead;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
