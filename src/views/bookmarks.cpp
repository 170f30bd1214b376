/*
 * Keeps a list of bookmarks with no duplicate pages and turns it into tab-separated texts and
 * back. Load clears the list and adds each parsed text through Add, so duplicates among the texts
 * are dropped and the first one kept.
 */
#include "views/bookmarks.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Each char of std::to_string is widened to one unit; a negative value keeps its '-', which
// ParseNumber then rejects on load.
std::u16string Number(int value) {
  std::u16string text;
  for (char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
  return text;
}

// A decimal number of 1..9 digits, nothing else.
std::optional<int> ParseNumber(std::u16string_view text) {
  // Nine digits at most keep the value below 10^9, within int, so the sum cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

bool CBookmarks::Add(const Bookmark& bookmark) {
  // A duplicate has the same record, page and member; the title is ignored, so a page under a new
  // title still counts as marked.
  const bool marked = std::any_of(list_.begin(), list_.end(), [&](const Bookmark& kept) {
    return kept.record == bookmark.record && kept.page == bookmark.page &&
           kept.member == bookmark.member;
  });
  if (marked) return false;
  list_.push_back(bookmark);
  return true;
}

bool CBookmarks::Remove(std::size_t i) {
  if (i >= list_.size()) return false;
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

std::vector<std::u16string> CBookmarks::Save() const {
  std::vector<std::u16string> texts;
  for (const Bookmark& bookmark : list_) {
    std::u16string title = bookmark.title;
    // Tabs become spaces so that the saved text splits back into the same fields.
    std::replace(title.begin(), title.end(), u'\t', u' ');
    std::u16string text = Number(bookmark.record) + u'\t' + Number(bookmark.page) + u'\t' + title;
    if (!bookmark.member.empty()) text += u'\t' + bookmark.member;
    texts.push_back(std::move(text));
  }
  return texts;
}

void CBookmarks::Load(const std::vector<std::u16string>& texts) {
  list_.clear();
  for (const std::u16string& text : texts) {
    const std::size_t first = text.find(u'\t');
    if (first == std::u16string::npos) continue;
    const std::size_t second = text.find(u'\t', first + 1);
    if (second == std::u16string::npos) continue;
    const auto record = ParseNumber(std::u16string_view(text).substr(0, first));
    const auto page = ParseNumber(std::u16string_view(text).substr(first + 1, second - first - 1));
    // Record 0 is skipped, but page 0 is kept. For example, "12\t3\tIntro\tsub" gives record 12,
    // page 3, title "Intro" and member "sub".
    if (!record || !page || *record == 0) continue;
    std::u16string title = text.substr(second + 1);
    std::u16string member;
    // Everything after the third tab is the member, further tabs included.
    if (const std::size_t third = title.find(u'\t'); third != std::u16string::npos) {
      member = title.substr(third + 1);
      title.resize(third);
    }
    Add({*record, *page, std::move(title), std::move(member)});
  }
}
