// The search side of the left form without its windows: reading the keyword,
// the checks before a query and their messages, running "and" / "or" queries
// inside the search range, paging the result entries 100 at a time, the page
// box, the Enter key rule, the search-target buttons, the sort of the shown
// rows by page number and the two alternating result page files. The form
// (leftform) keeps one SearchPanelState and mirrors it into its controls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/context.h"
#include "index/index.h"
#include "index/spellings.h"
#include "index/charactercount.h"
#include "collection/catalog.h"
#include "collection/collection.h"
#include "views/distribution.h"
#include "views/librarysearch.h"
#include "views/resultexport.h"
#include "views/resultlist.h"
#include "views/searchscope.h"

// Entries per result page: the result list never holds more rows.
inline constexpr int kResultsPerPage = 100;

// Messages of a search that does not run.
inline constexpr char16_t kNoRangeMessage[] = u"検索範囲をまた指定していません。";
inline constexpr char16_t kEmptyKeywordMessage[] = u"何かキーワードを入力して検索をして下さい。";
// A term of punctuation only, in a collection that ignores punctuation.
inline constexpr char16_t kPunctuationTermMessage[] =
    u"句読点は検索で無視されるため、句読点だけの語は検索できません。";

// The message that the collection is damaged and a result may be
// incomplete, naming the damaged files.
std::u16string DamageMessage(const std::vector<CollectionDamage>& damage);

// The third search method beside "and" (0) and "or" (1): proximity ("近接"),
// with the panel's n.
inline constexpr int kSearchModeNear = 2;
// A search within results that has no results to search in.
inline constexpr char16_t kNoResultsToNarrowMessage[] =
    u"結果内検索をするには、先に検索をして下さい。";

// The search range value that stands for the whole collection ("全体"); in
// a library, for every member.
inline constexpr int kWholeCollectionRange = -1;
// In a library: one whole member (a collection) as the range.
inline constexpr int kWholeMemberRange = -3;
// What a search over several collections does not offer yet (saved scopes,
// a spelling's pages).
inline constexpr char16_t kNotInLibraryMessage[] =
    u"この操作は複数のデータ集（書庫）を開いているときには使えません。";

// An index of a library member, by the member's number (0 in a plain
// collection).
using IndexOfMember = std::function<CIndex&(int member)>;

// Ids of the search-target buttons.
inline constexpr int kTargetFullText = 1042;     // "全文"
inline constexpr int kTargetMainText = 1043;     // "正文"
inline constexpr int kTargetAnnotations = 1044;  // "注釈"

// Position of the first code unit the index refuses (below U+0100 and none of
// space, '*', '?'), or npos when the index takes the whole keyword.
std::size_t FindUnsearchable(std::u16string_view keyword);
// The message naming a refused character: printable ones stand as they are,
// control characters and the no-break space as "U+0009".
std::u16string RejectedKeywordMessage(char16_t unit);

// The refinements of a search as the panel's fields give them (除外語 and
// 除外句 normalized as the keyword is, proximity when near is set); false
// with RejectedKeywordMessage in message when one of them holds a character
// the index refuses.
bool PrepareRefinements(std::u16string_view excludedWords, std::u16string_view notPartOfWords,
                        std::optional<uint32_t> near, QueryRefinements& refinements,
                        std::u16string& message);

// Why a parsed keyword can find nothing, or empty when every term can be
// searched: a term longer than kMaxTermUnits (counted as the search counts
// it), a term of wildcards only, a term of characters the index lacks.
std::u16string UnsearchableTermMessage(const Query& query);

// Result pages for a number of entries: entries / 100, rounded up.
int TotalPages(std::size_t entries);

// The entries of one result page: positions first .. first + count - 1 of
// the result entries; count 0 for a page outside 1 .. TotalPages(entries).
struct RowRange {
  std::size_t first = 0;
  std::size_t count = 0;
};
RowRange ResultPageRows(std::size_t entries, int page);

// What the pager shows for a page: the "<" and ">" buttons, the page box
// ("%d", read-only when there is only one page) and the "/%d" text.
struct PagerState {
  bool previousEnabled = false;
  bool nextEnabled = false;
  bool boxReadOnly = false;
  std::u16string boxText;
  std::u16string totalText;
};
PagerState ComputePager(int currentPage, int totalPages);

// A decimal number read the way the page box and the page column are read:
// leading white space and one sign accepted, reading stops at the first
// non-digit, 0 without digits; values beyond the int range are clamped.
int ParseDecimal(std::u16string_view text);

// The outcome of a typed page number: put the current page back into the
// box, show another page, or nothing (the same page).
struct TypedPage {
  enum Action { kRestore, kShow, kNothing };
  Action action = kNothing;
  int page = 0;
};
TypedPage ResolveTypedPage(std::u16string_view text, int currentPage, int totalPages);

// Enter inside the form: with more than one result page it applies the page
// box, otherwise it searches; it searches in any case when the keyword field
// holds another keyword than the last search (keywordChanged).
enum class EnterAction { goToTypedPage, runSearch };
EnterAction EnterKeyAction(int totalPages, bool keywordChanged = false);

// The search target of a button (the index set it opens and the part of a
// page that is marked: IndexKindOf, ScopeModeOf); nullopt for any other id.
std::optional<SearchTarget> TargetOfButton(int button);
int ButtonOfTarget(SearchTarget target);
// The button of a scopeMode (kTargetFullText for values outside 0..2).
int ButtonOfScopeMode(int scopeMode);

// The four column texts of a result row: category, book, volume, page (its
// label, else "%d").
std::array<std::u16string, 4> ResultRowTexts(const SearchNodeTag& entry);

// The order that sorts rows by the numbers in their page-column texts,
// ascending; rows with equal numbers keep their order. Returns row positions.
std::vector<std::size_t> PageNumberOrder(const std::vector<std::u16string>& pageTexts);

// The two result page files, used in turn: "windows1.html" while the switch
// is set, "windows2.html" otherwise. The switch flips after a page has been
// written, so a failed write uses the same file again next time.
// The reading view's page files: the catalog page ("windows.html") and the
// two result pages used in turn ("windows1.html", "windows2.html").
enum ReaderPageFile { kCatalogPageFile = 0, kResultPageFile1 = 1, kResultPageFile2 = 2 };

class ResultFileSwitch {
 public:
  explicit ResultFileSwitch(bool set = true) : set_(set) {}
  bool IsSet() const { return set_; }
  // 1 for "windows1.html", 2 for "windows2.html".
  int FileNumber() const { return set_ ? 1 : 2; }
  const char* FileName() const { return set_ ? "windows1.html" : "windows2.html"; }
  ReaderPageFile File() const { return set_ ? kResultPageFile1 : kResultPageFile2; }
  void Flip() { set_ = !set_; }

 private:
  bool set_;
};

// How a search ended.
enum class SearchOutcome {
  noValue,       // the keyword field gave no value: nothing happens
  noRange,       // no search range: kNoRangeMessage
  emptyKeyword,  // empty keyword: kEmptyKeywordMessage
  rejected,      // a character the index cannot search: RejectedKeywordMessage
  searched,      // the results, the summary and the pages are new
};
struct SearchReport {
  SearchOutcome outcome = SearchOutcome::noValue;
  std::u16string message;  // the text to show; empty for noValue and searched
};

// What a search within results replaces and a step back restores.
struct WiderResult {
  std::u16string keyword;
  int searchMode = 0;
  Query query;
  std::vector<SearchNodeTag> results;
  int places = 0;
  int totalPages = 0;
  int currentPage = 0;
  std::u16string narrowedBy;
  // The reader's history length when this result was narrowed: stepping
  // back (Alt+Left) from the pages seen since returns to it.
  std::size_t historyMark = 0;
  // A library's queries by member (SearchPanelState::memberQueries).
  std::vector<Query> memberQueries = {};
};

// The state of the search panel and its operations on the index.
struct SearchPanelState {
  std::u16string keyword;  // as rewritten by the index (terms split by U+3000)
  int searchMode = 0;      // 0 "and", 1 "or"
  bool variantFlag = true;
  int scopeMode = 0;  // 0 main text and annotations, 1 main text, 2 annotations
  int totalPages = 0;
  int currentPage = 0;  // 1-based; 0 when there is no result page
  std::vector<SearchNodeTag> results;
  int places = 0;  // hits inside the range of the last search
  // Pages and hits of the last search in the whole collection, whatever
  // its range.
  int wholePages = 0;
  int64_t wholePlaces = 0;
  std::vector<uint32_t> resultDocuments;
  std::vector<uint32_t> resultCounts;
  // Whether the damage found since the last search has been shown: it is
  // shown once per search (and not before the first one).
  bool damageShown = true;
  // The parsed keyword of the last search, with the variant setting it ran
  // with: the context of its results and the marks of its hit pages come
  // from the same matching.
  Query query;
  // In a search over a library: the query each member was searched with, by
  // member (members may differ in variant tables and positions rule); empty
  // in a plain collection, where query is the one.
  std::vector<Query> memberQueries;
  const Query& QueryFor(int member) const {
    return member >= 0 && static_cast<std::size_t>(member) < memberQueries.size()
               ? memberQueries[static_cast<std::size_t>(member)]
               : query;
  }
  bool SearchedLibrary() const { return !memberQueries.empty(); }
  // With variants on: the spellings searched, counted in the results of the
  // range (empty otherwise). A spelling narrows the list to its pages; the
  // search's whole list is kept in allResults meanwhile.
  SpellingReport spellings;
  int narrowedSpelling = -1;  // index into spellings.spellings, -1 for all
  std::vector<SearchNodeTag> allResults;

  // Sharper questions, read by the next search: 除外語 (pages holding one of
  // its words are dropped), phrases a counted hit must not be part of, and
  // the n of the near method (searchMode kSearchModeNear).
  std::u16string excludedWords;
  std::u16string notPartOfWords;
  uint32_t nearDistance = kDefaultNear;

  // 結果内検索: the keyword of the field searched among the pages of the
  // current result (each page kept that the new keyword finds, with the new
  // keyword's hits; the range is the one given). The wider results are kept,
  // the innermost last; a new search over the range forgets them.
  SearchReport RunSearchWithin(CIndex& index, const CCatalog& catalog, int scopeRecord,
                               const std::optional<std::u16string>& fieldValue);
  bool Narrowed() const { return !wider.empty(); }
  // The results narrowed to one catalog branch (a bar of the distribution):
  // the entries whose page the node holds; the wider result is kept as for
  // a search within results. False (nothing changes) without results.
  bool NarrowToBranch(const ContentsNodeTag& node);
  // Back to the result the last search within results narrowed; false when
  // there is none.
  bool Widen();
  std::vector<WiderResult> wider;
  // While narrowed, what the summary says first: "結果内検索（<the wider
  // keyword>）" or "分布で絞り込み（<the branch>）".
  std::u16string narrowedBy;

  // The distribution of the current results over the catalog at or below
  // the range (分布). The characters of each branch are counted once per
  // collection and target (charactercount.h), at the first call.
  // progress(done, total) is told how the count goes (CharacterCounts::Count).
  std::vector<DistributionRow> Distribution(
      CIndex& index, const CCatalog& catalog, int scopeRecord,
      const std::function<bool(int64_t done, int64_t total)>& progress = {});
  CharacterCounts characters;
  int charactersScope = -1;  // the scopeMode characters were counted for; -1 none
  // The same over a library: each member's rows in library order (its
  // categories, books and volumes at or below the range), each counted with
  // that member's own characters. member -1 (with kWholeCollectionRange):
  // every member; record kWholeMemberRange: the whole member. progress runs
  // over all the members counted.
  std::vector<DistributionRow> LibraryDistribution(
      Library& library, int member, int record,
      const std::function<bool(int64_t done, int64_t total)>& progress = {});
  std::vector<CharacterCounts> memberCharacters;  // by member
  int memberCharactersScope = -1;
  // A bar of a library's distribution: the entries of that member whose page
  // the node (of the member's catalog) holds.
  bool NarrowToBranch(const ContentsNodeTag& node, int member);

  // The documents of a saved scope: the range of a search whose scopeRecord
  // is kSavedScopeRange.
  DocumentRange scopeRange;

  // Runs a search with the current searchMode and variantFlag inside the
  // range of catalog record scopeRecord (kWholeCollectionRange: the whole
  // collection; kSavedScopeRange: the documents of scopeRange). fieldValue is the keyword field's value (nullopt: no value). A search that does not
  // run keeps keyword, results, pages and summary as they were; a search
  // that runs replaces them, currentPage becoming 1 (0 without results).
  SearchReport RunSearch(CIndex& index, const CCatalog& catalog, int scopeRecord,
                         const std::optional<std::u16string>& fieldValue) {
    return RunSearchAmong(index, catalog, scopeRecord, fieldValue, nullptr);
  }
  // The same, listing only the documents of among (ascending recordIndexes)
  // when it is given: the pages of a wider result.
  SearchReport RunSearchAmong(CIndex& index, const CCatalog& catalog, int scopeRecord,
                              const std::optional<std::u16string>& fieldValue,
                              const std::vector<int32_t>* among);

  // The same over a library of several collections: the range is the whole
  // library (member -1), a whole member (record kWholeMemberRange) or a
  // catalog record of one member. The entries name their member; the
  // summary counts every member searched. No spellings are listed.
  SearchReport RunLibrarySearch(Library& library, int member, int record,
                                const std::optional<std::u16string>& fieldValue);
  // The same over the members' index objects (the server keeps its own for
  // each request): views by member, each the index of the set to search.
  SearchReport RunLibrarySearch(const std::vector<LibraryMemberView>& members, int member,
                                int record, const std::optional<std::u16string>& fieldValue);
  // 結果内検索 over a library: the search above, keeping only the pages of
  // the current result (each member's own), with the wider result kept as
  // RunSearchWithin keeps it.
  SearchReport RunLibrarySearchWithin(Library& library, int member, int record,
                                      const std::optional<std::u16string>& fieldValue);

  // The checks every search makes before it runs: a field value, a range,
  // a keyword, refinements and a query that index can search. nullopt when
  // the search may run, with the normalized keyword, the refinements and the
  // parsed query filled in; else how it ends.
  std::optional<SearchReport> CheckKeyword(CIndex& index, int scopeRecord,
                                           const std::optional<std::u16string>& fieldValue,
                                           std::u16string& newKeyword,
                                           QueryRefinements& refinements, Query& parsed) const;

  // The damage message to show now, once per search: the first time the
  // index reports damage after the search ran (found by the search, at
  // opening, or in a hit page composed since). Empty otherwise.
  std::u16string TakeDamageMessage(const CIndex& index);

  // True when a field value would search another keyword than the last
  // search did (ideographic and plain spaces count as the same).
  bool KeywordDiffers(const std::optional<std::u16string>& fieldValue) const;

  // "全部で %d 頁で、%d 箇所でした。" for the last search.
  std::u16string Summary() const;

  // The order of the whole result set: collection order after a search;
  // a column of the list (0 category, 1 book, 2 volume, 3 page, 4 the
  // first hit and what follows it), ascending or descending, ties in
  // collection order. Sorting shows the first result page again. Returns
  // false for a column outside 0..4.
  int sortColumn = -1;  // -1: collection order
  bool sortDescending = false;
  bool SortResults(CIndex& index, int column, bool descending);
  bool SortResults(const IndexOfMember& indexOf, int column, bool descending);
  // A click on a spelling: the list shows only the results that hold it; a
  // second click on the same spelling (or -1) shows all again. The result
  // pages start again at the first. False for an index that names no
  // spelling.
  bool ToggleSpelling(int spelling);
  // The entries of the current page.
  RowRange CurrentRows() const { return ResultPageRows(results.size(), currentPage); }
  PagerState Pager() const { return ComputePager(currentPage, totalPages); }

  // The "<" and ">" buttons: true when the page changed.
  bool PreviousPage();
  bool NextPage();
  // The page box text applied; currentPage changes only for kShow.
  TypedPage GoToTypedPage(std::u16string_view boxText);

  // Closes the index and opens the set of the button from folder; sets
  // scopeMode. The results stay. False for an id that is no target button.
  bool SwitchIndex(CIndex& index, const std::filesystem::path& folder, int button);
  // The same for the collection the reader holds: its other index set.
  bool SwitchIndex(Collection& collection, int button);

  // The first hit of an entry of the last search in its context (the
  // result list's column "文脈"); nullopt when its page holds none.
  std::optional<HitContext> ResultContext(CIndex& index, const SearchNodeTag& entry) const;
  // Every entry of the last search as an export file, with the header that
  // records the keyword, the options and range (the range's name).
  std::string ExportAllResults(CIndex& index, ExportFormat format,
                               const std::u16string& range) const;
  // The same over a library: every entry's context from its member's index,
  // every row naming its member (memberNames, by member).
  std::string ExportAllResults(const IndexOfMember& indexOf, ExportFormat format,
                               const std::u16string& range,
                               const std::vector<std::u16string>& memberNames) const;

  // The page of a result with the hits of the last search marked: the number
  // of hit anchors (0 and an empty page when it cannot be composed). It is
  // marked with the parsed query the search counted, never with the keyword
  // text parsed again: the rewritten text separates its terms with U+3000,
  // which a parse reads as one term.
  int ComposeResultPage(CIndex& index, int32_t recordIndex, std::string& page) const;
  // The same for a document of a library member (index: the member's).
  int ComposeResultPage(CIndex& index, int member, int32_t recordIndex, std::string& page) const;
};
