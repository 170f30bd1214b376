/*
 * Keeps the reader's back and forward list and the recent-keyword list. Visit drops the entries
 * ahead of the current one, appends, and trims the oldest past kMaxEntries; Back and Forward move
 * current_ and return a copy of that entry.
 */
#include "views/history.h"

#include <algorithm>

bool SameQuery(const Query& a, const Query& b) {
  return a.Text() == b.Text() && a.VariantsOn() == b.VariantsOn() && a.Rule() == b.Rule() &&
         a.Refinements() == b.Refinements();
}

bool ReaderLocation::operator==(const ReaderLocation& other) const {
  if (kind != other.kind || member != other.member || record != other.record ||
      page != other.page ||
      recordIndex != other.recordIndex || scopeMode != other.scopeMode) {
    return false;
  }
  // The same pointer, both null included, is equal; otherwise both queries must exist and match by
  // SameQuery.
  if (query == other.query) return true;
  return query != nullptr && other.query != nullptr && SameQuery(*query, *other.query);
}

void CHistory::Visit(const ReaderLocation& location) {
  if (!entries_.empty() && entries_[current_] == location) return;
  // Drops the forward entries: with 5 entries and current_ 2, three are kept and the new one
  // becomes index 3.
  if (!entries_.empty()) entries_.resize(current_ + 1);
  entries_.push_back(location);
  // One push adds one entry, so erasing the first brings the count back to 200.
  if (entries_.size() > kMaxEntries) entries_.erase(entries_.begin());
  current_ = entries_.size() - 1;
}

std::optional<ReaderLocation> CHistory::Back() {
  if (!CanGoBack()) return std::nullopt;
  return entries_[--current_];
}

std::optional<ReaderLocation> CHistory::Forward() {
  if (!CanGoForward()) return std::nullopt;
  return entries_[++current_];
}

namespace {
std::u16string Spaced(std::u16string text) {
  std::replace(text.begin(), text.end(), u'\u3000', u' ');
  return text;
}
}  // namespace

std::vector<std::u16string> RememberKeyword(std::vector<std::u16string> keywords,
                                            const std::u16string& keyword, std::size_t max) {
  const std::u16string plain = Spaced(keyword);
  // An empty or all-space keyword leaves the list as it was.
  if (plain.find_first_not_of(u' ') == std::u16string::npos) return keywords;
  std::erase_if(keywords, [&](const std::u16string& kept) { return Spaced(kept) == plain; });
  // The keyword is kept with plain spaces, not as typed.
  keywords.insert(keywords.begin(), plain);
  if (keywords.size() > max) keywords.resize(max);
  return keywords;
}
