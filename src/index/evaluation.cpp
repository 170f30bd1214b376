// Query evaluation: a Query (query.h) -> its terms' documents -> the HitList.
//
// "and" searches the first term with combine mode 0 (replace) and the others
// with mode 2 (intersect), stopping once the intersection is empty; under
// mode 2 a term is tested only in the documents already listed, and the
// terms go in the order of their shortest character list (termestimate.h),
// which changes nothing in the result (the documents ascend, the counts are
// sums). "or"
// searches every term with mode 1 (unite, counts summed, new documents
// appended in ascending order). A term that can find nothing (refused, no
// keyed character, a character that occurs nowhere) empties the HitList under
// modes 0 and 2 and leaves it as it is under mode 1. A rejected keyword (a
// refused code unit, or no term) returns 0 and changes the HitList not.
//
// A query with refinements (query.h) is searched as its terms are, and the
// HitList found is then refined (refinement.cpp); proximity searches its
// terms as "and" taking their matches along (refinement.cpp: SearchNear). A
// document range given to the search cuts the HitList last, once the whole
// collection's pages and places are counted.
//
// The matches of one term are found by TermMatcher (termmatcher.h), whose
// in-document tests are the phrase, gap and group matchers.
//
// ComposeHitPage marks the query's hit-page words (Query::MarkWords: with
// variants on, every variant form of every word, expanded per word) in one
// document, then every match the search counts there that this marking left
// without a highlight (pagematch.h: MarkCountedMatches), so that each counted
// match is visible; a page whose matches were all marked stays as the word
// marking made it.
//
// Every query and ComposeHitPage on a closed index returns 0 and leaves an
// empty HitList (ComposeHitPage an empty page); the text is not rewritten.
#include <algorithm>

#include "index/index.h"
#include "index/indexset.h"
#include "index/pagematch.h"
#include "index/termestimate.h"
#include "index/termmatcher.h"
#include "text/codeconverter.h"

Query CIndex::MakeQuery(std::u16string_view keyword, bool variants) const {
  return Query(keyword, variants ? &VariantGroups() : nullptr, positionRule_);
}

Query CIndex::MakeQuery(std::u16string_view keyword, bool variants,
                        const QueryRefinements& refinements) const {
  return Query(keyword, variants ? &VariantGroups() : nullptr, refinements, positionRule_);
}

int CIndex::Search(const Query& query, bool any, const DocumentRange* range) {
  if (!open_) {
    hitList_ = HitList{};
    return 0;
  }
  if (!query.Accepted()) return 0;
  StartSearchDamage();
  hitList_.hitDocuments.clear();
  hitList_.hitCounts.clear();
  hitList_.hitCount = 0;
  if (query.Near()) {  // every term must be on the page: "or" asked with it is ignored
    SearchNear(query);
    Refine(query, false);
    return hitList_.hitCount;
  }
  const std::vector<QueryTerm>& terms = query.Terms();
  if (any) {
    for (const QueryTerm& term : terms) SearchPrepared(term, 1);
    if (query.HasRefinements()) Refine(query, any);
    KeepRange(range);
    return hitList_.hitCount;
  }
  // The intersection does not depend on the order of its terms, but its cost
  // does: each term after the first is tested only in the documents listed
  // so far, so the term likely to list the fewest goes first.
  termOrder_.clear();
  for (size_t t = 0; t < terms.size(); ++t) {
    termOrder_.push_back({terms.size() > 1 ? TermListEstimate(terms[t], *set_) : 0, t});
  }
  std::stable_sort(termOrder_.begin(), termOrder_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  bool first = true;
  for (const auto& [estimate, t] : termOrder_) {
    if (first || hitList_.hitCount > 0) {  // an empty intersection stays empty
      SearchPrepared(terms[t], first ? 0 : 2);
    }
    first = false;
  }
  if (query.HasRefinements()) Refine(query, any);
  KeepRange(range);
  return hitList_.hitCount;
}

void CIndex::KeepRange(const DocumentRange* range) {
  hitList_.wholePages = static_cast<int32_t>(hitList_.hitDocuments.size());
  hitList_.wholePlaces = 0;
  for (const uint32_t count : hitList_.hitCounts) hitList_.wholePlaces += count;
  if (range == nullptr) return;
  range->Keep(hitList_.hitDocuments, hitList_.hitCounts);
  hitList_.hitCount = static_cast<int32_t>(hitList_.hitDocuments.size());
}

bool CIndex::MatchTermWithin(const QueryTerm& term, const std::vector<uint32_t>& within,
                             std::vector<uint32_t>& documents, std::vector<uint32_t>& counts) {
  documents.clear();
  counts.clear();
  if (!open_) return false;
  return matcher_->Match(term, *set_, documents, counts, &within);
}

int CIndex::SearchPrepared(const QueryTerm& term, int combineMode) {
  // An intersection needs the term only in the documents listed so far,
  // when they ascend (they do after "and").
  const std::vector<uint32_t>& listed = hitList_.hitDocuments;
  const bool restrict = combineMode == 2 && std::is_sorted(listed.begin(), listed.end());
  const bool found =
      matcher_->Match(term, *set_, termDocuments_, termCounts_, restrict ? &listed : nullptr);
  NoteMatcherDamage();
  if (!found) {
    if (combineMode != 1) hitList_ = HitList{};
    return 0;
  }
  CombineTerm(combineMode);
  return hitList_.hitCount;
}

void CIndex::NoteMatcherDamage() {
  if (!matcher_->Damaged()) return;
  const std::filesystem::path file = matcher_->DamageInPairs()
                                         ? PairPostingsPath({}, setName_, setKind_)
                                         : IndexPostingsPath({}, setName_, setKind_);
  AddDamage(damage_, {DamageKind::postingList, file.string(),
                      "a posting list ends before its last document or holds values it "
                      "cannot hold"});
}

void CIndex::CombineTerm(int combineMode) {
  std::vector<uint32_t>& docs = hitList_.hitDocuments;
  std::vector<uint32_t>& counts = hitList_.hitCounts;
  if (combineMode == 0 || (combineMode == 1 && docs.empty())) {
    docs.swap(termDocuments_);
    counts.swap(termCounts_);
  } else {
    // The HitList's documents in ascending order, each with its place.
    combineScratch_.clear();
    combineScratch_.reserve(docs.size());
    for (size_t k = 0; k < docs.size(); ++k) {
      combineScratch_.push_back((static_cast<uint64_t>(docs[k]) << 32) | k);
    }
    if (!std::is_sorted(docs.begin(), docs.end())) {
      std::sort(combineScratch_.begin(), combineScratch_.end());
    }
    // Both lists ascend: one merge finds the common documents.
    size_t s = 0;
    auto placeOf = [&](uint32_t doc) -> int64_t {
      while (s < combineScratch_.size() && (combineScratch_[s] >> 32) < doc) ++s;
      if (s < combineScratch_.size() && (combineScratch_[s] >> 32) == doc) {
        return static_cast<int64_t>(combineScratch_[s] & 0xFFFFFFFFu);
      }
      return -1;
    };
    if (combineMode == 1) {
      for (size_t t = 0; t < termDocuments_.size(); ++t) {
        const int64_t place = placeOf(termDocuments_[t]);
        if (place >= 0) {
          counts[static_cast<size_t>(place)] += termCounts_[t];
        } else {
          docs.push_back(termDocuments_[t]);
          counts.push_back(termCounts_[t]);
        }
      }
    } else {
      combineDocuments_.clear();
      combineCounts_.clear();
      for (size_t t = 0; t < termDocuments_.size(); ++t) {
        const int64_t place = placeOf(termDocuments_[t]);
        if (place >= 0) {
          combineDocuments_.push_back(termDocuments_[t]);
          combineCounts_.push_back(counts[static_cast<size_t>(place)] + termCounts_[t]);
        }
      }
      docs.swap(combineDocuments_);
      counts.swap(combineCounts_);
    }
  }
  termDocuments_.clear();
  termCounts_.clear();
  hitList_.hitCount = static_cast<int32_t>(docs.size());
}

bool CIndex::ReadCheckedPage(int32_t recordIndex, std::string& document) {
  document.clear();
  // Only a record of the store can be damaged: one beyond it is the
  // caller's mistake.
  if (recordIndex < 0 || recordIndex >= store_.GetRecordCount()) return false;
  const std::string content = Utf16ToUtf8Replacing(setName_) + "-fl.cnt";
  if (!store_.ReadDocument(recordIndex, document)) {
    AddDamage(damage_, {DamageKind::storedPage, content, store_.LastError()});
    return false;
  }
  if (std::u16string text; !Utf8ToUtf16(document, text)) {
    // The builder stores UTF-8 pages; bytes overwritten or zeroed in the
    // content file read as anything but.
    AddDamage(damage_, {DamageKind::storedPage, content,
                        "the page of record " + std::to_string(recordIndex) + " is not UTF-8"});
  }
  return true;
}

int CIndex::ComposeHitPage(int32_t recordIndex, std::string& output, const Query& query,
                           int scopeMode) {
  if (!open_) {
    hitList_ = HitList{};
    output.clear();
    return 0;
  }
  // The page is read once: checked for damage, then composed.
  std::string document;
  if (!ReadCheckedPage(recordIndex, document)) return 0;
  CFileList::ComposedParts parts;
  // A query that counts matches one by one marks no words (the refinements
  // decide which occurrences count); the composer still has to build the
  // cell, so it gets one word no page holds: U+FFFF, a noncharacter.
  static const std::vector<std::string> kNoWord = {"\xEF\xBF\xBF"};
  const std::vector<std::string>& words = query.CountsMatches() ? kNoWord : query.MarkWords();
  if (!store_.ComposeParts(recordIndex, document, words, scopeMode, parts)) return 0;
  if (query.Accepted()) {
    // Only a query with variants on refers to the groups.
    MarkCountedMatches(parts.nodes[parts.marked].text, scopeMode, query,
                       query.VariantsOn() ? VariantGroups() : variants_, parts.anchors);
  }
  CFileList::FramePage(parts, output);
  return parts.anchors;
}
