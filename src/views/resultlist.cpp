// Result entries of a search inside a catalog range.
#include "views/resultlist.h"

#include <algorithm>
#include <climits>

namespace {

const ContentsNodeTag* FirstChildHolding(const ContentsNodeTag& node, uint32_t docID1) {
  for (const auto& child : node.children) {
    if (child->Holds(docID1)) return child.get();
  }
  return nullptr;
}

// The first grandchild of a category, children taken in order and each
// child's own children in order, whose range holds the document.
const ContentsNodeTag* FirstGrandchildHolding(const ContentsNodeTag& node, uint32_t docID1) {
  for (const auto& child : node.children) {
    if (const ContentsNodeTag* found = FirstChildHolding(*child, docID1)) return found;
  }
  return nullptr;
}

std::u16string NameOf(const ContentsNodeTag* node) { return node ? node->name : std::u16string(); }

}  // namespace

int BuildResultList(const ContentsNodeTag* range, std::vector<uint32_t>& resultDocuments,
                    std::vector<uint32_t>& resultCounts, std::vector<SearchNodeTag>& results,
                    const CPageLabels* labels) {
  results.clear();
  int64_t places = 0;  // counts are unsigned 32-bit: sum wide, clamp at the end
  if (range != nullptr) {
    for (size_t i = 0; i < resultDocuments.size(); ++i) {
      const uint32_t d = resultDocuments[i];
      const uint32_t docID1 = d + 1u;
      // The root stands for the whole collection: every document is in it,
      // under the first category that holds it.
      const ContentsNodeTag* category =
          range->level == 0 ? FirstChildHolding(*range, docID1) : nullptr;
      if (range->level != 0 && !range->Holds(docID1)) continue;

      SearchNodeTag entry;
      const ContentsNodeTag* volume = nullptr;
      if (range->level != 0 || category != nullptr) {
        const ContentsNodeTag& s = category != nullptr ? *category : *range;
        if (s.level == 1) {
          entry.category = s.name;
          entry.bookTitle = NameOf(FirstChildHolding(s, docID1));
          volume = FirstGrandchildHolding(s, docID1);
        } else if (s.level == 2) {
          entry.category = NameOf(s.parent);
          entry.bookTitle = s.name;
          volume = FirstChildHolding(s, docID1);
        } else {
          entry.category = NameOf(s.parent ? s.parent->parent : nullptr);
          if (s.level == 3) entry.bookTitle = NameOf(s.parent);
          volume = &s;
        }
      }
      if (volume != nullptr) {
        entry.volumeName = volume->name;
        entry.pageNumber = static_cast<int32_t>(d + static_cast<uint32_t>(volume->curFileName) +
                                                1u - static_cast<uint32_t>(volume->docID));
      }
      entry.recordIndex = static_cast<int32_t>(d);
      if (labels != nullptr) entry.pageLabel = labels->Of(entry.recordIndex);
      const uint32_t count = i < resultCounts.size() ? resultCounts[i] : 0;
      entry.hits = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
      places += count;
      results.push_back(std::move(entry));
    }
  }
  resultDocuments.clear();
  resultCounts.clear();
  // Collection order: book after book, each book's pages in turn, as a
  // reader goes through the collection. (Page number first interleaved
  // every book's page 1, then every page 2; the list's "頁" header still
  // gives that order.)
  std::sort(results.begin(), results.end(), [](const SearchNodeTag& a, const SearchNodeTag& b) {
    return static_cast<uint32_t>(a.recordIndex) < static_cast<uint32_t>(b.recordIndex);
  });
  return static_cast<int>(std::min<int64_t>(places, INT_MAX));
}

std::u16string PageText(const SearchNodeTag& entry) {
  if (!entry.pageLabel.empty()) return entry.pageLabel;
  std::u16string text;
  for (char c : std::to_string(entry.pageNumber)) text.push_back(static_cast<char16_t>(c));
  return text;
}

std::u16string ResultSummary(int entries, int places) {
  std::u16string text = u"全部で ";
  for (char c : std::to_string(entries)) text.push_back(static_cast<char16_t>(c));
  text += u" 頁で、";
  for (char c : std::to_string(places)) text.push_back(static_cast<char16_t>(c));
  text += u" 箇所でした。";
  return text;
}
