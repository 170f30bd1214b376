// Refining a query's HitList (query.h: refinements), after its terms are
// searched:
// 1. A query that counts matches one by one (a phrase to leave out, or
//    proximity) recounts listed documents from its terms' matches
//    (spanmatcher.h) as the match refiner leaves them (matchrefiner.h). A
//    document keeps its place with the new count when "or" or proximity
//    still counts a match there, or when under "and" every term still has
//    one; otherwise it is dropped. Without proximity only the documents that
//    hold one of the phrases (the term matcher finds them) are recounted:
//    elsewhere no match is left out and the count of the search stands (the
//    span matcher counts as the term matcher does). Reading every listed
//    document's positions made 之 not part of 之人 31 times the plain
//    search; the phrase's own documents are few.
// 2. Excluded words: the documents left that hold a match of one of them
//    (the term matcher, tested in those documents only) are dropped.
// The HitList keeps its order; only whole entries go and counts change.
#include <algorithm>

#include "index/index.h"
#include "index/indexset.h"
#include "index/matchrefiner.h"
#include "index/spanmatcher.h"
#include "index/termmatcher.h"

namespace {

// The HitList's documents ascending, each with its place in the list.
std::vector<std::pair<uint32_t, size_t>> AscendingDocuments(const HitList& hits) {
  std::vector<std::pair<uint32_t, size_t>> order;
  order.reserve(hits.hitDocuments.size());
  for (size_t k = 0; k < hits.hitDocuments.size(); ++k) order.emplace_back(hits.hitDocuments[k], k);
  std::sort(order.begin(), order.end());
  return order;
}

// Keeps the entries whose place is marked kept, in their order, with the
// counts given.
void KeepEntries(HitList& hits, const std::vector<bool>& kept,
                 const std::vector<uint32_t>& counts) {
  size_t out = 0;
  for (size_t k = 0; k < hits.hitDocuments.size(); ++k) {
    if (!kept[k]) continue;
    hits.hitDocuments[out] = hits.hitDocuments[k];
    hits.hitCounts[out] = counts[k];
    ++out;
  }
  hits.hitDocuments.resize(out);
  hits.hitCounts.resize(out);
  hits.hitCount = static_cast<int32_t>(out);
}

}  // namespace

void CIndex::Refine(const Query& query, bool any) {
  if (hitList_.hitDocuments.empty()) return;
  hitList_.hitCounts.resize(hitList_.hitDocuments.size(), 0);
  auto order = AscendingDocuments(hitList_);
  std::vector<uint32_t> documents;
  documents.reserve(order.size());
  for (const auto& [document, place] : order) documents.push_back(document);

  if (query.CountsMatches()) {
    const std::vector<QueryTerm>& terms = query.Terms();
    const std::vector<QueryTerm>& phrases = query.PartOfPhrases();
    const MatchRefiner refiner(query);
    SpanMatcher matcher;
    // The documents to recount: all of them for proximity; else only those
    // that hold a needed phrase, found by the term matcher (the phrase's
    // pair lists, no positions read where it is absent).
    std::vector<uint32_t> recounted;
    std::vector<size_t> recount;  // their indices into documents
    if (query.Near()) {
      recounted = documents;
      for (size_t i = 0; i < documents.size(); ++i) recount.push_back(i);
    } else {
      std::vector<bool> holds(documents.size(), false);
      for (size_t p = 0; p < phrases.size(); ++p) {
        if (!refiner.PhraseUsed(p)) continue;
        if (!matcher_->Match(phrases[p], *set_, termDocuments_, termCounts_, &documents)) continue;
        // Both ascend: one merge finds their places.
        size_t i = 0;
        for (const uint32_t document : termDocuments_) {
          while (i < documents.size() && documents[i] < document) ++i;
          if (i < documents.size() && documents[i] == document) holds[i] = true;
        }
      }
      termDocuments_.clear();
      termCounts_.clear();
      for (size_t i = 0; i < documents.size(); ++i) {
        if (!holds[i]) continue;
        recount.push_back(i);
        recounted.push_back(documents[i]);
      }
    }
    // Every needed phrase's occurrences and every term's matches in the
    // documents recounted, as starts and spans (spanmatcher.h).
    std::vector<std::vector<uint32_t>> phraseStarts(phrases.size());
    std::vector<std::vector<MatchSpan>> phraseAll(phrases.size());
    for (size_t p = 0; p < phrases.size(); ++p) {
      if (refiner.PhraseUsed(p)) {
        matcher.Match(phrases[p], *set_, recounted, phraseStarts[p], phraseAll[p]);
      } else {
        phraseStarts[p].assign(recounted.size() + 1, 0);
      }
    }
    std::vector<bool> kept(documents.size(), true);
    std::vector<uint32_t> counts(hitList_.hitCounts);
    // Every term's matches in the documents recounted.
    std::vector<std::vector<uint32_t>> termStarts(terms.size());
    std::vector<std::vector<MatchSpan>> termAll(terms.size());
    for (size_t t = 0; t < terms.size(); ++t) {
      matcher.Match(terms[t], *set_, recounted, termStarts[t], termAll[t]);
    }
    std::vector<std::vector<MatchSpan>> termSpans(terms.size()), phraseSpans(phrases.size());
    auto slice = [](const std::vector<MatchSpan>& all, const std::vector<uint32_t>& starts,
                    size_t i, std::vector<MatchSpan>& out) {
      out.assign(all.begin() + starts[i], all.begin() + starts[i + 1]);
    };
    for (size_t r = 0; r < recount.size(); ++r) {
      const size_t i = recount[r];
      for (size_t t = 0; t < terms.size(); ++t) slice(termAll[t], termStarts[t], r, termSpans[t]);
      for (size_t p = 0; p < phrases.size(); ++p) {
        slice(phraseAll[p], phraseStarts[p], r, phraseSpans[p]);
      }
      refiner.Refine(termSpans, phraseSpans);
      uint64_t total = 0;
      bool everyTerm = true;
      for (const auto& spans : termSpans) {
        total += spans.size();
        everyTerm = everyTerm && !spans.empty();
      }
      const size_t place = order[i].second;
      kept[place] = (any || query.Near()) ? total > 0 : everyTerm;
      counts[place] = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    }
    KeepEntries(hitList_, kept, counts);
    if (hitList_.hitDocuments.empty()) return;
    order = AscendingDocuments(hitList_);
    documents.clear();
    for (const auto& [document, place] : order) documents.push_back(document);
  }

  if (!query.ExcludedTerms().empty()) {
    std::vector<bool> kept(hitList_.hitDocuments.size(), true);
    for (const QueryTerm& term : query.ExcludedTerms()) {
      if (!matcher_->Match(term, *set_, termDocuments_, termCounts_, &documents)) continue;
      // Both ascend: one merge finds their places.
      size_t i = 0;
      for (const uint32_t document : termDocuments_) {
        while (i < order.size() && order[i].first < document) ++i;
        if (i < order.size() && order[i].first == document) kept[order[i].second] = false;
      }
    }
    termDocuments_.clear();
    termCounts_.clear();
    KeepEntries(hitList_, kept, hitList_.hitCounts);
  }
}
