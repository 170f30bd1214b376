// The answers the server gave lately, kept for the same request.
//
// A collection is read-only and an answer depends on nothing but the request
// target and the collection it was made from, so an answer can be given
// again as long as that collection is the one served: the key holds the
// collection's generation (a rebuild opens a new one, and the old answers
// are never found again; they leave as new ones come). The reading room asks
// the same things again and again: a result list's pages (each is the whole
// search, sorted, then the 100 rows of one page), the hit page beside it,
// and a group's readers the same frequent words.
//
// Bounded by the bytes of the bodies it holds (least recently used leave
// first); an answer larger than an eighth of the bound is not kept. Safe for
// several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct WebResponse;

class AnswerCache {
 public:
  // maxBytes 0 keeps nothing.
  explicit AnswerCache(size_t maxBytes) : maxBytes_(maxBytes) {}

  // The answer kept for target on that collection, or null. version names
  // what the answer was made from: a collection's generation, or a
  // library's generations of all its members (LibraryVersion).
  std::shared_ptr<const WebResponse> Find(std::string_view version, const std::string& target);
  // Keeps an answer (a later one for the same key replaces it). It is
  // shared, not copied: the same answer goes out to every request for it.
  void Keep(std::string_view version, const std::string& target,
            std::shared_ptr<const WebResponse> response);

  std::shared_ptr<const WebResponse> Find(uint64_t generation, const std::string& target) {
    return Find(std::to_string(generation), target);
  }
  void Keep(uint64_t generation, const std::string& target, WebResponse response);

  size_t Bytes() const;
  size_t Count() const;

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const WebResponse> response;
    size_t bytes;
  };
  static std::string Key(std::string_view version, const std::string& target);
  void Evict();

  const size_t maxBytes_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
  size_t bytes_ = 0;
};

// The version of a library's answer: the generations of its members'
// collections, in library order. A rebuild of any member changes it.
std::string LibraryVersion(const std::vector<uint64_t>& generations);
