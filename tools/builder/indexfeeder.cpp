/*
 * Runs the index writer on a thread of its own, fed through a bounded queue. Add appends pages to
 * waiting_ under the mutex and blocks while the queue is full. Run swaps the whole queue out and
 * indexes the batch in order. A refusal or exception sets failed_, ends the thread and wakes Add;
 * Finish closes the queue, joins the thread and reports.
 */
#include "indexfeeder.h"

#include <utility>

IndexFeeder::IndexFeeder(CIndexWriter& writer) : writer_(writer) {
  waiting_.reserve(kMaxWaiting);
  thread_ = std::thread([this] { Run(); });
}

IndexFeeder::~IndexFeeder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  Stop();
}

void IndexFeeder::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  pageWaiting_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool IndexFeeder::Add(std::vector<IndexedRun> runs, std::string name, int64_t line) {
  std::unique_lock<std::mutex> lock(mutex_);
  // failed_ also ends the wait, since a stopped thread never makes room again.
  roomFree_.wait(lock, [this] { return waiting_.size() < kMaxWaiting || failed_; });
  if (failed_) return false;
  waiting_.push_back(Page{std::move(runs), std::move(name), line});
  lock.unlock();
  pageWaiting_.notify_one();
  return true;
}

bool IndexFeeder::Finish(std::string& error) {
  Stop();
  // The thread has been joined, so its last writes to exception_ and error_ are seen.
  if (exception_) std::rethrow_exception(exception_);
  if (failed_) {
    error = error_;
    return false;
  }
  return true;
}

void IndexFeeder::Run() {
  // The pages are taken all at once, so that the lock is taken once per
  // batch rather than once per page.
  std::vector<Page> batch;
  batch.reserve(kMaxWaiting);
  std::string error;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      pageWaiting_.wait(lock, [this] { return !waiting_.empty() || closed_; });
      // cancelled_ drops the pages still waiting.
      if (cancelled_ || waiting_.empty()) return;  // closed, and nothing left
      batch.swap(waiting_);
    }
    roomFree_.notify_one();
    for (const Page& page : batch) {
      bool added = false;
      try {
        added = writer_.AddDocument(page.runs, page.name, error);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        exception_ = std::current_exception();
        failed_ = true;
      }
      if (!added) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // After an exception error_ stays empty, because Finish rethrows instead.
          if (!exception_) error_ = "line " + std::to_string(page.line) + ": " + error;
          failed_ = true;
        }
        roomFree_.notify_one();
        return;
      }
    }
    batch.clear();
  }
}
