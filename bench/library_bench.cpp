// A library searched as one: opening it, and phrases over every member, the
// query and the summary (pages and places) without the result list, then
// with it. Not a Google Benchmark run: the library is built by
// scripts/bench-library and named on the command line.
//
//   bench_library_bench LIBRARY [RUNS] [PHRASE...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "collection/library.h"
#include "text/codeconverter.h"
#include "views/librarysearch.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds elapsed from start until now.
double Milliseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts a copy and takes the upper middle value; with 4 values that is index 2, the third
// smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_library_bench LIBRARY [RUNS] [PHRASE...]\n");
    return 2;
  }
  // RUNS below 1, or text that is not a number, becomes 1; the default is 21.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  std::vector<std::string> phrases;
  for (int i = 3; i < argc; ++i) phrases.emplace_back(argv[i]);
  if (phrases.empty()) phrases = {"明月", "春風", "不知", "山", "白日依山盡"};

  // The time covers constructing the Library as well as opening it.
  const auto opening = Clock::now();
  Library library;
  if (!library.Open(argv[1])) {
    std::fprintf(stderr, "%s\n", DescribeLibraryError(argv[1], library.Error()).c_str());
    return 1;
  }
  const double openMs = Milliseconds(opening);
  uint64_t pages = 0;
  // The page total is the sum of each member index's header value.
  for (size_t m = 0; m < library.MemberCount(); ++m) {
    pages += static_cast<uint64_t>(library.MemberCollection(m).Index().GetHeaderValue());
  }
  std::printf("library %s: %zu members, %llu pages; opened in %.1f ms\n\n", argv[1],
              library.MemberCount(), static_cast<unsigned long long>(pages), openMs);
  std::printf("| phrase | pages | places | query + summary, median ms | min ms | with the list, median ms |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const std::string& phrase : phrases) {
    LibrarySearchRequest request;
    Utf8ToUtf16(phrase, request.keyword);
    std::vector<double> counts, listed;
    LibrarySearchResult result;
    // Only the last counting run's result is kept, and it supplies the pages and places columns.
    for (int run = 0; run < runs; ++run) {
      request.listEntries = false;
      auto start = Clock::now();
      result = SearchLibrary(library, request);
      counts.push_back(Milliseconds(start));
    }
    // The list-building runs number a quarter of RUNS, but at least one; 21 runs give 5.
    for (int run = 0; run < std::max(1, runs / 4); ++run) {
      request.listEntries = true;
      const auto start = Clock::now();
      const LibrarySearchResult withList = SearchLibrary(library, request);
      listed.push_back(Milliseconds(start));
    }
    std::printf("| %s | %llu | %llu | %.2f | %.2f | %.1f |\n", phrase.c_str(),
                static_cast<unsigned long long>(result.pages),
                static_cast<unsigned long long>(result.places), Median(counts),
                *std::min_element(counts.begin(), counts.end()), Median(listed));
  }
  return 0;
}
