// Result entries of a search inside a catalog range.
#include "views/resultlist.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// The first of a list of nodes, in order, whose range holds a document. A
// catalog our builder writes lists the nodes of one level in document order
// with disjoint ranges; then at most one node holds a document and a binary
// search finds it (a frequent word's thousands of hits over thousands of
// books made the scan from the first node most of a search's time). Any
// other list is scanned in order, as before.
class RangeLookup {
 public:
  explicit RangeLookup(std::vector<const ContentsNodeTag*> nodes) : nodes_(std::move(nodes)) {
    uint64_t end = 0;  // one past the last document of the nodes so far
    for (const ContentsNodeTag* node : nodes_) {
      const auto first = static_cast<uint32_t>(node->docID);
      const auto count = static_cast<uint32_t>(node->docNo);
      // An empty range, or one that wraps around (Holds compares unsigned),
      // is not a plain interval.
      if (count == 0 || uint64_t{first} + count - 1 > UINT32_MAX || first < end) {
        ordered_ = false;
        return;
      }
      end = uint64_t{first} + count;
    }
  }

  const ContentsNodeTag* First(uint32_t docID1) const {
    if (!ordered_) {
      for (const ContentsNodeTag* node : nodes_) {
        if (node->Holds(docID1)) return node;
      }
      return nullptr;
    }
    // The first node whose last document is at or after docID1.
    const auto found = std::partition_point(
        nodes_.begin(), nodes_.end(), [docID1](const ContentsNodeTag* node) {
          return uint64_t{static_cast<uint32_t>(node->docID)} + static_cast<uint32_t>(node->docNo) -
                     1 <
                 docID1;
        });
    return found != nodes_.end() && (*found)->Holds(docID1) ? *found : nullptr;
  }

 private:
  std::vector<const ContentsNodeTag*> nodes_;
  bool ordered_ = true;
};

// The lookups of one result list, made as its nodes are first met.
class RangeLookups {
 public:
  // The first child of node, in order, whose range holds the document.
  const ContentsNodeTag* FirstChildHolding(const ContentsNodeTag& node, uint32_t docID1) {
    if (&node == lastNode_) return lastLookup_->First(docID1);
    auto found = children_.find(&node);
    if (found == children_.end()) {
      std::vector<const ContentsNodeTag*> nodes;
      for (const auto& child : node.children) nodes.push_back(child.get());
      found = children_.emplace(&node, RangeLookup(std::move(nodes))).first;
    }
    lastNode_ = &node;
    lastLookup_ = &found->second;
    return found->second.First(docID1);
  }
  // The first grandchild of a category, children taken in order and each
  // child's own children in order, whose range holds the document.
  const ContentsNodeTag* FirstGrandchildHolding(const ContentsNodeTag& node, uint32_t docID1) {
    auto found = grandchildren_.find(&node);
    if (found == grandchildren_.end()) {
      std::vector<const ContentsNodeTag*> nodes;
      for (const auto& child : node.children) {
        for (const auto& grandchild : child->children) nodes.push_back(grandchild.get());
      }
      found = grandchildren_.emplace(&node, RangeLookup(std::move(nodes))).first;
    }
    return found->second.First(docID1);
  }

 private:
  std::unordered_map<const ContentsNodeTag*, RangeLookup> children_;
  std::unordered_map<const ContentsNodeTag*, RangeLookup> grandchildren_;
  // Hits come in document order: the children's lookup asked last is most
  // often the one asked next. (Map entries stay where they are.)
  const ContentsNodeTag* lastNode_ = nullptr;
  const RangeLookup* lastLookup_ = nullptr;
};

std::u16string NameOf(const ContentsNodeTag* node) { return node ? node->name : std::u16string(); }

}  // namespace

int BuildResultList(const ContentsNodeTag* range, std::vector<uint32_t>& resultDocuments,
                    std::vector<uint32_t>& resultCounts, std::vector<SearchNodeTag>& results,
                    const CPageLabels* labels) {
  results.clear();
  int64_t places = 0;  // counts are unsigned 32-bit: sum wide, clamp at the end
  RangeLookups lookups;
  if (range != nullptr) {
    results.reserve(resultDocuments.size());
    for (size_t i = 0; i < resultDocuments.size(); ++i) {
      const uint32_t d = resultDocuments[i];
      const uint32_t docID1 = d + 1u;
      // The root stands for the whole collection: every document is in it,
      // under the first category that holds it.
      const ContentsNodeTag* category =
          range->level == 0 ? lookups.FirstChildHolding(*range, docID1) : nullptr;
      if (range->level != 0 && !range->Holds(docID1)) continue;

      SearchNodeTag entry;
      const ContentsNodeTag* volume = nullptr;
      if (range->level != 0 || category != nullptr) {
        const ContentsNodeTag& s = category != nullptr ? *category : *range;
        if (s.level == 1) {
          entry.category = s.name;
          entry.bookTitle = NameOf(lookups.FirstChildHolding(s, docID1));
          volume = lookups.FirstGrandchildHolding(s, docID1);
        } else if (s.level == 2) {
          entry.category = NameOf(s.parent);
          entry.bookTitle = s.name;
          volume = lookups.FirstChildHolding(s, docID1);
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
  const auto before = [](const SearchNodeTag& a, const SearchNodeTag& b) {
    return static_cast<uint32_t>(a.recordIndex) < static_cast<uint32_t>(b.recordIndex);
  };
  // A search lists its documents in order already; only other lists sort.
  if (!std::is_sorted(results.begin(), results.end(), before)) {
    std::sort(results.begin(), results.end(), before);
  }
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
