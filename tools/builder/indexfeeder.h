// Indexes pages on a thread of its own while the builder reads and stores the
// next ones: reading, checking and storing a page costs about as much as
// indexing it, so on two cores the build takes the longer of the two instead
// of their sum. Pages reach the writer in the order they were given, so the
// index is the same byte for byte. At most kMaxWaiting pages wait, so that
// memory still follows a page, not the collection.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/indexwriter.h"

class IndexFeeder {
 public:
  // Enough to keep reading while the writer spills its full blocks to disk
  // (a pause of thousands of pages), a few megabytes of text.
  static constexpr size_t kMaxWaiting = 2048;

  // The writer belongs to the feeder's thread until Finish returns.
  explicit IndexFeeder(CIndexWriter& writer);
  // Stops the thread; pages not yet indexed are dropped.
  ~IndexFeeder();
  IndexFeeder(const IndexFeeder&) = delete;
  IndexFeeder& operator=(const IndexFeeder&) = delete;

  // Hands over the page of source line `line`. Waits while kMaxWaiting pages
  // wait. False once the writer has refused a page: Finish says which.
  bool Add(std::vector<IndexedRun> runs, std::string name, int64_t line);

  // Waits until every page handed over is indexed. False when the writer
  // refused one: error is "line N: " and the writer's reason. An exception
  // of the writer (out of memory) is thrown again here.
  bool Finish(std::string& error);

 private:
  struct Page {
    std::vector<IndexedRun> runs;
    std::string name;
    int64_t line = 0;
  };

  void Run();
  void Stop();

  CIndexWriter& writer_;
  std::mutex mutex_;
  std::condition_variable pageWaiting_;  // for the thread: a page, or the end
  std::condition_variable roomFree_;     // for Add: room in waiting_, or a refusal
  std::vector<Page> waiting_;
  bool closed_ = false;     // no more pages come
  bool cancelled_ = false;  // drop what waits
  bool failed_ = false;
  std::string error_;
  std::exception_ptr exception_;
  std::thread thread_;
};
