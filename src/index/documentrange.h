// The documents a search covers: a catalog branch, several branches of a
// saved scope, or the pages of a wider result. A search given a range lists
// only the documents inside it (CIndex::Search); its callers list and count
// what it returns and filter nothing afterwards.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Sorted, disjoint spans of recordIndexes, so that a book chosen together
// with one of its volumes counts each page once.
class DocumentRange {
 public:
  using Span = std::pair<uint64_t, uint64_t>;  // [first, end)

  // Holds nothing.
  DocumentRange() = default;
  // The spans in any order; nested and overlapping ones are merged, empty
  // ones dropped.
  explicit DocumentRange(std::vector<Span> spans);
  // Every document.
  static DocumentRange Whole() { return DocumentRange({{0, UINT64_MAX}}); }
  // The documents listed (any order, repeats allowed).
  static DocumentRange OfDocuments(std::vector<uint32_t> documents);

  bool Empty() const { return spans_.empty(); }
  bool Holds(uint32_t recordIndex) const;
  const std::vector<Span>& Spans() const { return spans_; }
  // Keeps the documents (any order) that lie inside, with the counts at the
  // same positions; a missing count stays missing.
  void Keep(std::vector<uint32_t>& documents, std::vector<uint32_t>& counts) const;

 private:
  std::vector<Span> spans_;
};
