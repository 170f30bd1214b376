// One search over a library (collection/library.h): every member in the
// range searched with a query made from its own index (members may differ in
// variant tables and positions rule), the results in library order (member
// after member, each in its own collection order), one summary over all of
// them. Each result entry names its member. A plain collection opened as a
// library searches as that collection does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collection/library.h"
#include "index/query.h"
#include "index/spellings.h"
#include "views/resultlist.h"

// The range of a library search: the whole library, one member, or a
// catalog branch of one member.
struct LibraryRange {
  int member = -1;  // -1: the whole library
  int record = 0;   // with a member: 0 the whole member, else its catalog record
};

struct LibrarySearchRequest {
  std::u16string keyword;  // normalized (NormalizeKeyword) and accepted by Query
  bool any = false;        // "or" instead of "and"
  bool variants = false;
  QueryRefinements refinements;
  LibraryRange range;
  // Make the result entries (names, pages). Off, only the counts are made:
  // the summary of a search without its list.
  bool listEntries = true;
};

enum class LibrarySearchFailure {
  none,
  noMember,       // range.member names no member
  noRecord,       // range.record is no catalog record of the member
  damagedRecord,  // the record is there but not part of the member's tree
  punctuation,    // a term of punctuation only, in a member that ignores it
};

// One member's part of a search.
struct LibraryMemberHits {
  int member = 0;
  Query query;                             // the query made for this member
  const ContentsNodeTag* range = nullptr;  // the member's branch searched (its root: all)
  std::vector<uint32_t> documents;         // the member's hits inside range, ascending
  std::vector<uint32_t> counts;            // their counts
};

struct LibrarySearchResult {
  LibrarySearchFailure failure = LibrarySearchFailure::none;
  int failedMember = -1;                   // the member a failure concerns
  char16_t rejectedUnit = 0;               // the first unit of the term, with punctuation
  std::vector<LibraryMemberHits> members;  // the members searched, in library order
  std::vector<SearchNodeTag> entries;      // with listEntries: library order
  uint64_t pages = 0;                      // result pages over all members
  uint64_t places = 0;                     // their counts summed
};

// The members as a search reads them: each one's index (of the set to
// search) and catalog. The server keeps its own index objects per request,
// so the search does not need the Library itself.
struct LibraryMemberView {
  CIndex* index = nullptr;
  const CCatalog* catalog = nullptr;
};
std::vector<LibraryMemberView> MemberViews(Library& library);

LibrarySearchResult SearchLibrary(const std::vector<LibraryMemberView>& members,
                                  const LibrarySearchRequest& request);
inline LibrarySearchResult SearchLibrary(Library& library, const LibrarySearchRequest& request) {
  return SearchLibrary(MemberViews(library), request);
}

// The spellings of a variant search over the members searched, each form's
// documents and hits summed over them (term by term, forms in the order the
// first member that has the term lists them). The documents of different
// members are kept together, so only their number means anything.
SpellingReport LibrarySpellings(const std::vector<LibraryMemberView>& members,
                                const LibrarySearchResult& result);
inline SpellingReport LibrarySpellings(Library& library, const LibrarySearchResult& result) {
  return LibrarySpellings(MemberViews(library), result);
}
