// Refining a query's HitList (query.h: refinements), after its terms are
// searched:
// 1. A query that counts matches one by one (a phrase to leave out, or
//    proximity) counts listed documents from its terms' matches as the match
//    refiner leaves them (matchrefiner.h).
//    Proximity (SearchNear) searches its terms as "and" does, shortest
//    first, each later term only in the documents listed so far, but with
//    the term matcher taking every match along (TermMatcher::MatchSpans):
//    each list is walked once, through its pairs and skip samples. A
//    document is listed when a match is kept there. Searching as "and" and
//    then recounting every listed document from the characters' lists
//    walked the lists twice and read the character lists where the "and"
//    reads pairs: 之 人 within 10 took 30 times the plain "and". Terms of
//    one group hand the last term's pages to CountNear as they are found
//    (NearCounter). A match found by two terms (a term given twice) is one
//    place, counted once, as the hit page marks it once.
//    A phrase to leave out without proximity recounts only the documents
//    that hold one of the phrases (the term matcher finds them): elsewhere
//    no match is left out and the count of the search stands. A document
//    keeps its place with the new count when "or" still counts a match
//    there, or when under "and" every term still has one; otherwise it is
//    dropped. Reading every listed document's positions made 之 not part of
//    之人 31 times the plain search; the phrase's own documents are few.
// 2. Excluded words: the documents left that hold a match of one of them
//    (the term matcher, tested in those documents only) are dropped.
// The HitList keeps its order; only whole entries go and counts change.
#include <algorithm>

#include "index/index.h"
#include "index/indexset.h"
#include "index/matchrefiner.h"
#include "index/nearmatcher.h"
#include "index/termestimate.h"
#include "index/termmatcher.h"

namespace {

// The HitList's documents ascending, each with its place in the list.
std::vector<std::pair<uint32_t, size_t>> AscendingDocuments(const HitList& hits) {
  std::vector<std::pair<uint32_t, size_t>> order;
  order.reserve(hits.hitDocuments.size());
  for (size_t k = 0; k < hits.hitDocuments.size(); ++k) order.emplace_back(hits.hitDocuments[k], k);
  // "and" and a single term list them ascending already; sorting them all
  // the same was half of 明月 not part of 明月故人.
  if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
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

// A term matcher's starts over the documents it found, rewritten over the
// documents it was asked about (both ascending; those found are among them):
// a document without matches gets an empty range.
void StartsOver(const std::vector<uint32_t>& asked, const std::vector<uint32_t>& found,
                std::vector<uint32_t>& starts) {
  std::vector<uint32_t> over;
  over.reserve(asked.size() + 1);
  over.push_back(starts[0]);
  size_t f = 0;
  for (const uint32_t document : asked) {
    if (f < found.size() && found[f] == document) ++f;
    over.push_back(starts[f]);
  }
  starts.swap(over);
}

// Whether two terms find the same matches (a term given twice, or two forms
// of one variant group): the same keys at the same places in the same
// groups. A match found by both is one place; the hit page marks it once.
bool SameMatches(const QueryTerm& a, const QueryTerm& b) {
  if (a.width != b.width || a.groupEnd != b.groupEnd) return false;
  return std::equal(a.characters.begin(), a.characters.end(), b.characters.begin(),
                    b.characters.end(), [](const QueryCharacter& x, const QueryCharacter& y) {
                      return x.key == y.key && x.termPosition == y.termPosition;
                    });
}

// Counts the pages of proximity's last term as its matches are found: the
// other terms' matches were kept, and the last term is tested only in pages
// every one of them holds. Keeping the last term's matches as well and
// counting in a pass of its own cost a sixth of 之 人 within 10.
class NearCounter final : public AlignedVisitor {
 public:
  NearCounter(std::vector<AlignedMatches>& matches, size_t last,
              const std::vector<std::vector<uint32_t>>& documents,
              const std::vector<std::vector<uint32_t>>& starts,
              const std::vector<std::vector<uint64_t>>& aligned, uint32_t near)
      : matches_(matches),
        last_(last),
        documents_(documents),
        starts_(starts),
        aligned_(aligned),
        near_(near),
        at_(matches.size(), 0) {}

  uint32_t Visit(uint32_t document, const uint64_t* values, size_t count) override {
    for (size_t t = 0; t < matches_.size(); ++t) {
      if (t == last_) continue;
      const std::vector<uint32_t>& own = documents_[t];
      size_t& at = at_[t];  // documents ascend: the place only moves forward
      while (at < own.size() && own[at] < document) ++at;
      if (at == own.size() || own[at] != document) return 0;  // not a page of every term
      const uint32_t from = starts_[t][at], to = starts_[t][at + 1];
      matches_[t].values = aligned_[t].data() + from;
      matches_[t].count = to - from;
    }
    matches_[last_].values = values;
    matches_[last_].count = count;
    const uint64_t total = CountNear(matches_.data(), matches_.size(), near_);
    return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  }

 private:
  std::vector<AlignedMatches>& matches_;
  const size_t last_;
  const std::vector<std::vector<uint32_t>>& documents_;
  const std::vector<std::vector<uint32_t>>& starts_;
  const std::vector<std::vector<uint64_t>>& aligned_;
  const uint32_t near_;
  std::vector<size_t> at_;
};

}  // namespace

void CIndex::SearchNear(const Query& query) {
  const std::vector<QueryTerm>& terms = query.Terms();
  const std::vector<QueryTerm>& phrases = query.PartOfPhrases();
  const size_t T = terms.size();
  if (T == 0) return;
  const MatchRefiner refiner(query);
  const uint32_t near = *query.Near();
  // Terms of one group without a phrase to leave out (the usual proximity
  // query) are counted from their alignedPositions (nearmatcher.h:
  // CountNear); any other query through the match refiner.
  bool aligned = true;
  for (const QueryTerm& term : terms) aligned = aligned && term.GroupCount() == 1;
  for (size_t p = 0; p < phrases.size(); ++p) aligned = aligned && !refiner.PhraseUsed(p);

  termOrder_.clear();
  for (size_t t = 0; t < T; ++t) {
    termOrder_.push_back({T > 1 ? TermListEstimate(terms[t], *set_) : 0, t});
  }
  std::stable_sort(termOrder_.begin(), termOrder_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  nearDocuments_.resize(T);
  nearStarts_.resize(T);
  nearSpans_.resize(T);
  nearAligned_.resize(T);
  // Each place counted once: a term finding the same matches as an earlier
  // one is tested as that one is (the same match never pairs with itself)
  // but its matches are not counted again.
  std::vector<bool> counted(T, true);
  for (size_t t = 0; t < T; ++t) {
    for (size_t u = 0; u < t && counted[t]; ++u) counted[t] = !SameMatches(terms[u], terms[t]);
  }
  std::vector<AlignedMatches> matches(T);
  for (size_t t = 0; t < T; ++t) {
    matches[t].toFirst = terms[t].Offset(0);
    matches[t].toLast = terms[t].Offset(terms[t].characters.size() - 1);
    matches[t].counted = counted[t];
  }
  // Each term after the first only in the documents of the one before: the
  // last term's documents are those every term has.
  const std::vector<uint32_t>* within = nullptr;
  for (const auto& [estimate, t] : termOrder_) {
    if (aligned && t == termOrder_.back().second) {
      // The last term: its pages counted as they are found.
      NearCounter counter(matches, t, nearDocuments_, nearStarts_, nearAligned_, near);
      matcher_->CountAligned(terms[t], *set_, hitList_.hitDocuments, hitList_.hitCounts, counter,
                             within);
      NoteMatcherDamage();
      hitList_.hitCount = static_cast<int32_t>(hitList_.hitDocuments.size());
      return;
    }
    const bool found = aligned
                           ? matcher_->MatchAligned(terms[t], *set_, nearDocuments_[t], termCounts_,
                                                    nearStarts_[t], nearAligned_[t], within)
                           : matcher_->MatchSpans(terms[t], *set_, nearDocuments_[t], termCounts_,
                                                  nearStarts_[t], nearSpans_[t], within);
    NoteMatcherDamage();
    if (!found || nearDocuments_[t].empty()) return;  // the HitList stays empty
    within = &nearDocuments_[t];
  }
  // Only the match refiner's queries come here: their last term's matches
  // are kept with the others' and each listed document is refined.
  termCounts_.clear();
  const std::vector<uint32_t>& listed = *within;

  // A phrase to leave out as well: its occurrences in the listed documents.
  std::vector<std::vector<uint32_t>> phraseStarts(phrases.size());
  std::vector<std::vector<MatchSpan>> phraseAll(phrases.size());
  std::vector<uint32_t> found;
  for (size_t p = 0; p < phrases.size(); ++p) {
    if (refiner.PhraseUsed(p)) {
      matcher_->MatchSpans(phrases[p], *set_, found, termCounts_, phraseStarts[p], phraseAll[p],
                           &listed);
      NoteMatcherDamage();
      StartsOver(listed, found, phraseStarts[p]);
    } else {
      phraseStarts[p].assign(listed.size() + 1, 0);
    }
  }
  termCounts_.clear();

  std::vector<std::vector<MatchSpan>> termSpans(T), phraseSpans(phrases.size());
  std::vector<size_t> at(T, 0);  // each term's place in its own documents
  for (size_t i = 0; i < listed.size(); ++i) {
    const uint32_t document = listed[i];
    uint64_t total = 0;
    for (size_t t = 0; t < T; ++t) {
      const std::vector<uint32_t>& own = nearDocuments_[t];
      while (at[t] < own.size() && own[at[t]] < document) ++at[t];  // it is listed there
      const uint32_t from = nearStarts_[t][at[t]], to = nearStarts_[t][at[t] + 1];
      termSpans[t].assign(nearSpans_[t].begin() + from, nearSpans_[t].begin() + to);
    }
    for (size_t p = 0; p < phrases.size(); ++p) {
      const auto first = phraseAll[p].begin();
      phraseSpans[p].assign(first + phraseStarts[p][i], first + phraseStarts[p][i + 1]);
    }
    refiner.Refine(termSpans, phraseSpans);
    for (size_t t = 0; t < T; ++t) total += counted[t] ? termSpans[t].size() : 0;
    if (total == 0) continue;
    hitList_.hitDocuments.push_back(document);
    hitList_.hitCounts.push_back(static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)));
  }
  hitList_.hitCount = static_cast<int32_t>(hitList_.hitDocuments.size());
}

void CIndex::Refine(const Query& query, bool any) {
  if (hitList_.hitDocuments.empty()) return;
  const bool recount = query.CountsMatches() && !query.Near();  // proximity counted in SearchNear
  if (!recount && query.ExcludedTerms().empty()) return;
  hitList_.hitCounts.resize(hitList_.hitDocuments.size(), 0);
  auto order = AscendingDocuments(hitList_);
  std::vector<uint32_t> documents;
  documents.reserve(order.size());
  for (const auto& [document, place] : order) documents.push_back(document);

  if (recount) {
    const std::vector<QueryTerm>& terms = query.Terms();
    const std::vector<QueryTerm>& phrases = query.PartOfPhrases();
    const MatchRefiner refiner(query);
    // The documents to recount: those that hold a needed phrase, found by
    // the term matcher (the phrase's pair lists, no positions read where it
    // is absent).
    std::vector<uint32_t> recounted;
    std::vector<size_t> recount;  // their indices into documents
    {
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
    // documents recounted, as starts and spans, taken by the term matcher
    // (pair lists and their skip samples: reaching the few recounted
    // documents through the characters' own lists walked each of them
    // whole, 1.3 ms of 明月 not part of 明月故人 at eight-fold).
    std::vector<uint32_t> found;
    std::vector<std::vector<uint32_t>> phraseStarts(phrases.size());
    std::vector<std::vector<MatchSpan>> phraseAll(phrases.size());
    for (size_t p = 0; p < phrases.size(); ++p) {
      if (refiner.PhraseUsed(p) && !recounted.empty()) {
        matcher_->MatchSpans(phrases[p], *set_, found, termCounts_, phraseStarts[p], phraseAll[p],
                             &recounted);
        NoteMatcherDamage();
        StartsOver(recounted, found, phraseStarts[p]);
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
      if (recounted.empty()) break;
      matcher_->MatchSpans(terms[t], *set_, found, termCounts_, termStarts[t], termAll[t],
                           &recounted);
      NoteMatcherDamage();
      StartsOver(recounted, found, termStarts[t]);
    }
    termCounts_.clear();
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
      kept[place] = any ? total > 0 : everyTerm;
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
