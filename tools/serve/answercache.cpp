/*
 * Keeps answers in least-recently-used order under a byte bound. entries_ holds the answers with
 * the most recent first, and byKey_ maps each key to its node in that list. Find moves a hit to
 * the front. Keep replaces any entry with the same key, puts the new one at the front, then trims
 * from the back. Every public method takes mutex_; Evict expects the caller to hold it already.
 */
#include "answercache.h"

#include "webapp.h"

namespace {

// What an entry costs beyond its body: the key, headers and bookkeeping.
size_t Cost(const std::string& key, const WebResponse& response) {
  // The constants 128 and 64 are a flat estimate of the overhead of the entry and of each header.
  size_t bytes = key.size() + response.body.size() + response.gzipBody.size() +
                 response.contentType.size() + 128;
  for (const auto& [name, value] : response.headers) bytes += name.size() + value.size() + 64;
  return bytes;
}

}  // namespace

std::string AnswerCache::Key(std::string_view version, const std::string& target) {
  std::string key;
  key.reserve(version.size() + 1 + target.size());
  key.append(version);
  key += ' ';
  key += target;
  return key;
}

std::string LibraryVersion(const std::vector<uint64_t>& generations) {
  std::string version = "library";
  // Example: generations {3, 5} give "library:3:5".
  for (const uint64_t generation : generations) version += ':' + std::to_string(generation);
  return version;
}

std::shared_ptr<const WebResponse> AnswerCache::Find(std::string_view version,
                                                     const std::string& target) {
  // A cache bounded at zero returns here without taking the lock.
  if (maxBytes_ == 0) return nullptr;
  const std::string key = Key(version, target);
  std::lock_guard lock(mutex_);
  const auto found = byKey_.find(key);
  if (found == byKey_.end()) return nullptr;
  // splice moves the node itself, so the iterator stored in byKey_ stays valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->response;
}

void AnswerCache::Keep(uint64_t generation, const std::string& target, WebResponse response) {
  Keep(std::to_string(generation), target,
       std::make_shared<const WebResponse>(std::move(response)));
}

void AnswerCache::Keep(std::string_view version, const std::string& target,
                       std::shared_ptr<const WebResponse> response) {
  if (maxBytes_ == 0 || !response) return;
  std::string key = Key(version, target);
  const size_t bytes = Cost(key, *response);
  // An answer bigger than an eighth of the bound is dropped before the lock is taken.
  if (bytes > maxBytes_ / 8) return;
  std::lock_guard lock(mutex_);
  // The old entry goes first so its bytes are not counted twice, and because emplace would not
  // overwrite a key that is still present.
  if (const auto found = byKey_.find(key); found != byKey_.end()) {
    bytes_ -= found->second->bytes;
    entries_.erase(found->second);
    byKey_.erase(found);
  }
  entries_.push_front({key, std::move(response), bytes});
  byKey_.emplace(std::move(key), entries_.begin());
  bytes_ += bytes;
  Evict();
}

// Because a new entry is at most maxBytes_/8 and sits at the front, this loop stops before it
// reaches that entry.
void AnswerCache::Evict() {
  while (bytes_ > maxBytes_ && !entries_.empty()) {
    const Entry& last = entries_.back();
    bytes_ -= last.bytes;
    // The key is erased while last still refers to a live node; pop_back would destroy it.
    byKey_.erase(last.key);
    entries_.pop_back();
  }
}

size_t AnswerCache::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

size_t AnswerCache::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}
