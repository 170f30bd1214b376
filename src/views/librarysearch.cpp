/*
 * Runs one keyword search over a library's members and merges the outcome. MemberViews pairs each
 * member's index with its catalog. SearchLibrary first checks the range and builds a query for
 * every member in it, and returns on the first failure. Only after that does it search each
 * member, keep the hits inside the chosen branch, optionally build result entries tagged with
 * their member, and sum pages and places. LibrarySpellings takes that finished result, reruns each
 * member's stored query for spellings, and merges the reports by term and form.
 */
#include "views/librarysearch.h"

#include <algorithm>
#include <map>
#include <utility>

#include "index/index.h"

// The views point into the library's member collections, so they are usable only while those
// collections are.
std::vector<LibraryMemberView> MemberViews(Library& library) {
  std::vector<LibraryMemberView> views;
  for (size_t m = 0; m < library.MemberCount(); ++m) {
    views.push_back({&library.MemberCollection(m).Index(), &library.MemberCollection(m).Catalog()});
  }
  return views;
}

LibrarySearchResult SearchLibrary(const std::vector<LibraryMemberView>& views,
                                  const LibrarySearchRequest& request) {
  LibrarySearchResult result;
  const int members = static_cast<int>(views.size());
  // With no members, last is -1 and the loop does not run, so a whole-library search returns an
  // empty result with no failure.
  int first = 0, last = members - 1;
  // A record given without a member (member -1, record 5) also enters here and fails as noMember,
  // because -1 is out of bounds.
  if (request.range.member >= 0 || request.range.record != 0) {
    if (request.range.member < 0 || request.range.member >= members) {
      result.failure = LibrarySearchFailure::noMember;
      result.failedMember = request.range.member;
      return result;
    }
    first = last = request.range.member;
  }
  for (int m = first; m <= last; ++m) {
    const CCatalog& catalog = *views[static_cast<size_t>(m)].catalog;
    LibraryMemberHits part;
    part.member = m;
    part.range = &catalog.Root();
    if (request.range.record != 0) {
      const int record = request.range.record;
      // Record numbers run from 1 to NextRecord() - 1. With NextRecord() 10, record 12 is
      // noRecord, while record 4 whose ScopeNode is null is damagedRecord.
      const bool known = record >= 1 && record < catalog.NextRecord();
      part.range = known ? catalog.ScopeNode(record) : nullptr;
      if (part.range == nullptr) {
        result.failure =
            known ? LibrarySearchFailure::damagedRecord : LibrarySearchFailure::noRecord;
        result.failedMember = m;
        return result;
      }
    }
    CIndex& index = *views[static_cast<size_t>(m)].index;
    // The query is kept in the part so that LibrarySpellings can reuse it later without rebuilding
    // it.
    part.query = index.MakeQuery(request.keyword, request.variants, request.refinements);
    // Only the punctuation rejection stops the search here; any other rejection state passes on to
    // the search loop.
    if (part.query.Rejection() == QueryRejection::punctuation) {
      result.failure = LibrarySearchFailure::punctuation;
      result.failedMember = m;
      result.rejectedUnit = part.query.RejectedUnit();
      return result;
    }
    result.members.push_back(std::move(part));
  }
  // The queries are all made (and accepted) before any runs: a failure
  // leaves no half-searched library behind.
  for (LibraryMemberHits& part : result.members) {
    CIndex& index = *views[static_cast<size_t>(part.member)].index;
    index.Search(part.query, request.any);
    const HitList& hits = index.GetHitList();
    // Level 0 is the member's root, so every hit is kept. For a branch, Holds is asked with
    // document + 1, the one-based number that FindCatalogPosition also uses.
    const bool whole = part.range->level == 0;
    for (size_t i = 0; i < hits.hitDocuments.size(); ++i) {
      const uint32_t document = hits.hitDocuments[i];
      if (!whole && !part.range->Holds(document + 1)) continue;
      // A hit with no count gets 0, so documents and counts stay the same length.
      const uint32_t count = i < hits.hitCounts.size() ? hits.hitCounts[i] : 0;
      part.documents.push_back(document);
      part.counts.push_back(count);
    }
    if (request.listEntries) {
      // Copies are passed, so part.documents and part.counts stay as filtered for the totals below
      // and for LibrarySpellings, whatever BuildResultList does with its arguments.
      std::vector<uint32_t> documents = part.documents;
      std::vector<uint32_t> counts = part.counts;
      std::vector<SearchNodeTag> entries;
      const CCatalog& catalog = *views[static_cast<size_t>(part.member)].catalog;
      BuildResultList(part.range, documents, counts, entries, &catalog.PageLabels());
      for (SearchNodeTag& entry : entries) {
        entry.member = part.member;
        result.entries.push_back(std::move(entry));
      }
    }
    // For example, documents {4, 9} with counts {2, 3} add 2 pages and 5 places.
    result.pages += part.documents.size();
    for (const uint32_t count : part.counts) result.places += count;
  }
  return result;
}

SpellingReport LibrarySpellings(const std::vector<LibraryMemberView>& views,
                                const LibrarySearchResult& result) {
  SpellingReport merged;
  // Maps a (term index, form text) pair to its slot in merged.spellings, so each form appears once
  // across all members.
  std::map<std::pair<size_t, std::u16string>, size_t> places;  // (term, form) -> position
  for (const LibraryMemberHits& part : result.members) {
    CIndex& index = *views[static_cast<size_t>(part.member)].index;
    SpellingReport report = SearchSpellings(index, part.query, part.documents);
    // The members' notSearched numbers are summed into one.
    merged.notSearched += report.notSearched;
    for (Spelling& spelling : report.spellings) {
      // A new pair is moved in at the end, keeping first-seen order. A repeat adds to the earlier
      // slot: a form with 3 hits in member 0 and 4 hits in member 2 becomes one entry with 7 hits
      // and both members' documents.
      const auto [at, added] =
          places.try_emplace({spelling.term, spelling.text}, merged.spellings.size());
      if (added) {
        merged.spellings.push_back(std::move(spelling));
        continue;
      }
      Spelling& into = merged.spellings[at->second];
      into.documents.insert(into.documents.end(), spelling.documents.begin(),
                            spelling.documents.end());
      into.hits += spelling.hits;
    }
  }
  // Term after term, as a single report lists them; forms a later member
  // adds to a term follow that term's earlier forms.
  std::stable_sort(merged.spellings.begin(), merged.spellings.end(),
                   [](const Spelling& a, const Spelling& b) { return a.term < b.term; });
  return merged;
}
