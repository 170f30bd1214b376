/*
 * Keeps the window-free logic of the search panel: keyword checks and their messages, paging of
 * the result list, and SearchPanelState, which runs a search in one collection or across library
 * members and keeps the result between calls. A search replaces results, places, the page counts
 * and the query. Search within results and branch narrowing push the wider state onto the wider
 * stack so that Widen can restore it. A spelling narrowing keeps its whole list in allResults
 * instead. Sorting, paging, context lines, export and distributions all read results as the last
 * search or narrowing left them. Character counts for distributions are cached per scope mode.
 */
#include "views/searchlogic.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>

namespace {

// Widens each byte to one UTF-16 unit. The byte is read as unsigned so that values above 127 do
// not turn negative. Only ASCII input keeps its characters.
std::u16string Ascii(const char* text) {
  std::u16string out;
  for (; *text != '\0'; ++text)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

// Sixteen bytes hold any 32-bit int in "%d" form; the longest, with its sign, is eleven
// characters.
std::u16string Decimal(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return Ascii(text);
}

// The node a search range lists its results under: the root for the whole
// collection and for a saved scope (its documents are picked beforehand).
const ContentsNodeTag* RangeNode(const CCatalog& catalog, int scopeRecord) {
  if (scopeRecord == kWholeCollectionRange || scopeRecord == kSavedScopeRange) {
    return &catalog.Root();
  }
  // May be null for a record that is no node of the tree. BuildResultList then makes no entries,
  // and Distribution returns no rows.
  return catalog.ScopeNode(scopeRecord);
}

// The documents of a search range: a catalog branch (none when the record is
// no node of the tree), the saved scope or the whole collection.
DocumentRange SearchRange(const CCatalog& catalog, int scopeRecord, const DocumentRange& saved) {
  if (scopeRecord == kSavedScopeRange) return saved;
  if (scopeRecord == kWholeCollectionRange) return DocumentRange::Whole();
  return RangeOfNodes({catalog.ScopeNode(scopeRecord)});
}

// Space, and the controls from tab to carriage return: tab, line feed, vertical tab, form feed and
// carriage return.
bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

// Parses the text as a query and gives the position of the unsearchable unit. Any other rejection,
// or no rejection, gives npos, so callers stop only for a character the search cannot take.
std::size_t FindUnsearchable(std::u16string_view keyword) {
  const Query query(keyword);
  if (query.Rejection() != QueryRejection::unsearchable) return std::u16string_view::npos;
  return query.RejectedAt();
}

// Control characters, and the range from DEL through the no-break space, would be invisible or
// blank in the message, so they are shown as a four-digit hex code point; a tab reads U+0009.
std::u16string RejectedKeywordMessage(char16_t unit) {
  std::u16string shown;
  if (unit < 0x20 || (unit >= 0x7F && unit <= 0xA0)) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(unit));
    shown = Ascii(text);
  } else {
    shown.assign(1, unit);
  }
  return u"「" + shown + u"」は検索できない文字です。漢字か仮名で入力して下さい。";
}

// Returns the message for the first term in query order that can never be found, or empty when
// every term can be found. Whether an over-long term or a term without characters is reported
// depends only on which comes first.
std::u16string UnsearchableTermMessage(const Query& query) {
  for (const QueryTerm& term : query.Terms()) {
    if (term.tooLong) {
      // Counted as the search counts it: leading '*' dropped, runs of '*'
      // as one, the final '*' not counted.
      std::size_t length = 0;
      char16_t previous = 0;
      for (char16_t unit : term.text) {
        // Example: "*ab**c*" counts nothing for the leading '*', then a=1, b=2, 3 for the run
        // "**", c=4, and 5 for the final '*', which the step below takes back, giving 4.
        if (unit != u'*' || (length > 0 && previous != u'*')) ++length;
        previous = unit;
      }
      // The guard keeps a term of '*' alone at 0 instead of subtracting from zero.
      if (length > 0 && term.text.back() == u'*') --length;
      return u"キーワードの語が長すぎます：" + Decimal(static_cast<int>(length)) +
             u" 字あります（「*」の続きは 1 字と数えます）。1 語で検索できるのは " +
             Decimal(static_cast<int>(kMaxTermUnits)) + u" 字までです。";
    }
    // A term whose characters list is empty gets one of two messages. One is for text made only of
    // '?', '*' or the full-width '？'; the other is for any other text.
    if (term.characters.empty()) {
      const bool wildcardsOnly = std::all_of(term.text.begin(), term.text.end(), [](char16_t c) {
        return c == u'?' || c == u'*' || c == u'？';
      });
      if (wildcardsOnly) {
        return u"「" + term.text +
               u"」は「?」と「*」だけの語で、検索できません。"
               u"漢字か仮名を 1 字以上含めて下さい。";
      }
      return u"「" + term.text + u"」の字は索引にないため、検索できません。";
    }
  }
  return {};
}

// Names each damaged file once, in the order first met, however many damage records list it. The
// name's bytes are widened one by one, so only ASCII names read as written.
std::u16string DamageMessage(const std::vector<CollectionDamage>& damage) {
  std::u16string message = u"データが壊れています。検索結果は不完全かもしれません。";
  std::vector<std::string> files;
  for (const CollectionDamage& found : damage) {
    if (std::find(files.begin(), files.end(), found.file) != files.end()) continue;
    files.push_back(found.file);
    message += u"\n壊れたファイル: ";
    for (const char c : found.file)
      message.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return message;
}

// Ceiling division. For a page size of 50, 101 entries give 2 + 1 = 3 pages, and 0 entries give 0
// pages. The result is clamped to the largest int.
int TotalPages(std::size_t entries) {
  const std::size_t pages = entries / kResultsPerPage + (entries % kResultsPerPage != 0 ? 1 : 0);
  return static_cast<int>(std::min<std::size_t>(pages, std::numeric_limits<int>::max()));
}

// Pages count from 1. A page outside 1..TotalPages gives the empty range, and so does any page
// when there are no entries. The last page holds the rest: at 50 per page with 120 entries, page 3
// starts at 100 and holds 20.
RowRange ResultPageRows(std::size_t entries, int page) {
  if (page < 1 || page > TotalPages(entries)) return {};
  const std::size_t first = static_cast<std::size_t>(page - 1) * kResultsPerPage;
  return {first, std::min<std::size_t>(kResultsPerPage, entries - first)};
}

// With a single page both arrows are off and the page box is read-only. On page 1 the previous
// arrow is off, and on the last page the next arrow is off.
PagerState ComputePager(int currentPage, int totalPages) {
  PagerState state;
  state.previousEnabled = true;
  state.nextEnabled = true;
  state.boxText = Decimal(currentPage);
  state.totalText = u"/" + Decimal(totalPages);
  if (totalPages == 1) {
    state.previousEnabled = false;
    state.nextEnabled = false;
    state.boxReadOnly = true;
  }
  if (currentPage == 1) state.previousEnabled = false;
  if (currentPage == totalPages) state.nextEnabled = false;
  return state;
}

// Reads leading ASCII whitespace, an optional sign, then digits up to the first non-digit. Text
// without digits gives 0, and "12abc" gives 12.
int ParseDecimal(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Accumulate as a negative number so that INT_MIN is reachable.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // The value is clamped at 2^31 inside the loop, so value * 10 stays far inside int64 however
    // many digits follow. "-99999999999" comes out as INT_MIN, and "99999999999" as INT_MAX.
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
}

// Text that parses to a number outside 1..totalPages, including text that gives 0, asks the caller
// to put the current page back in the box. The same page asks for nothing.
TypedPage ResolveTypedPage(std::u16string_view text, int currentPage, int totalPages) {
  const int n = ParseDecimal(text);
  if (n < 1 || n > totalPages) return {TypedPage::kRestore, currentPage};
  if (n != currentPage) return {TypedPage::kShow, n};
  return {TypedPage::kNothing, currentPage};
}

// Enter moves to the typed page only when there are several pages and the box still holds the
// searched keyword. Any edit to the keyword, or a single page, runs the search again.
EnterAction EnterKeyAction(int totalPages, bool keywordChanged) {
  return totalPages > 1 && !keywordChanged ? EnterAction::goToTypedPage : EnterAction::runSearch;
}

// Looks for the target whose button matches. A button of no target gives nothing.
std::optional<SearchTarget> TargetOfButton(int button) {
  for (const SearchTarget target : kSearchTargets) {
    if (ButtonOfTarget(target) == button) return target;
  }
  return std::nullopt;
}

// Every target other than main text and annotations maps to the full-text button.
int ButtonOfTarget(SearchTarget target) {
  switch (target) {
    case SearchTarget::mainText:
      return kTargetMainText;
    case SearchTarget::annotations:
      return kTargetAnnotations;
    default:
      return kTargetFullText;
  }
}

// A scope mode with no target falls back to the full-text button.
int ButtonOfScopeMode(int scopeMode) {
  return ButtonOfTarget(TargetOfScopeMode(scopeMode).value_or(SearchTarget::fullText));
}

// The four visible columns in list order. The page goes through PageText, so a label takes the
// place of the number.
std::array<std::u16string, 4> ResultRowTexts(const SearchNodeTag& entry) {
  return {entry.category, entry.bookTitle, entry.volumeName, PageText(entry)};
}

// Orders indices by the number each page text starts with. The sort is stable, so equal numbers
// keep their list order, and a label without leading digits counts as 0. For "12", "iv", "3" the
// numbers are 12, 0, 3 and the order is 1, 2, 0.
std::vector<std::size_t> PageNumberOrder(const std::vector<std::u16string>& pageTexts) {
  std::vector<int> numbers;
  numbers.reserve(pageTexts.size());
  for (const auto& text : pageTexts) numbers.push_back(ParseDecimal(text));
  std::vector<std::size_t> order(pageTexts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
  return order;
}

// Resets refinements and fills them with the normalized words, then stops at the first
// unsearchable unit, checking excluded words before not-part-of words. On false, refinements stay
// filled and message names the character.
bool PrepareRefinements(std::u16string_view excludedWords, std::u16string_view notPartOfWords,
                        std::optional<uint32_t> near, QueryRefinements& refinements,
                        std::u16string& message) {
  refinements = QueryRefinements();
  refinements.excluded = NormalizeKeyword(excludedWords);
  refinements.notPartOf = NormalizeKeyword(notPartOfWords);
  refinements.near = near;
  for (const std::u16string* words : {&refinements.excluded, &refinements.notPartOf}) {
    if (const size_t at = FindUnsearchable(*words); at != std::u16string::npos) {
      message = RejectedKeywordMessage((*words)[at]);
      return false;
    }
  }
  return true;
}

// Returns the first refusal, or nothing when the keyword may be searched. The checks run in order:
// missing field, no range, empty normalized keyword, refinement words, the parsed query's
// rejections, then terms that can never be found. newKeyword is set before the range check, and
// parsed is set only once the refinements pass.
std::optional<SearchReport> SearchPanelState::CheckKeyword(
    CIndex& index, int scopeRecord, const std::optional<std::u16string>& fieldValue,
    std::u16string& newKeyword, QueryRefinements& refinements, Query& parsed) const {
  if (!fieldValue) return SearchReport{SearchOutcome::noValue, {}};
  newKeyword = NormalizeKeyword(*fieldValue);
  // A scopeRecord of 0 is refused as no range before the keyword is looked at.
  if (scopeRecord == 0) return SearchReport{SearchOutcome::noRange, kNoRangeMessage};
  if (newKeyword.empty()) return SearchReport{SearchOutcome::emptyKeyword, kEmptyKeywordMessage};
  std::u16string rejected;
  if (!PrepareRefinements(
          excludedWords, notPartOfWords,
          searchMode == kSearchModeNear ? std::optional(nearDistance) : std::nullopt, refinements,
          rejected)) {
    return SearchReport{SearchOutcome::rejected, rejected};
  }
  parsed = index.MakeQuery(newKeyword, variantFlag, refinements);
  // The index refuses such a keyword and keeps the previous hit list; say why
  // instead of listing the previous hits again. A keyword of spaces only has
  // no term: it is as empty as no keyword at all.
  if (parsed.Rejection() == QueryRejection::unsearchable) {
    return SearchReport{SearchOutcome::rejected, RejectedKeywordMessage(parsed.RejectedUnit())};
  }
  if (parsed.Rejection() == QueryRejection::empty) {
    return SearchReport{SearchOutcome::emptyKeyword, kEmptyKeywordMessage};
  }
  if (parsed.Rejection() == QueryRejection::punctuation) {
    return SearchReport{SearchOutcome::rejected, kPunctuationTermMessage};
  }
  // A term that can never be found would give 0 without a word; say why,
  // as morvane-search does for a term over the length limit.
  if (std::u16string problem = UnsearchableTermMessage(parsed); !problem.empty()) {
    return SearchReport{SearchOutcome::rejected, std::move(problem)};
  }
  return std::nullopt;
}

SearchReport SearchPanelState::RunSearchAmong(CIndex& index, const CCatalog& catalog,
                                              int scopeRecord,
                                              const std::optional<std::u16string>& fieldValue,
                                              const std::vector<int32_t>* among) {
  // The keyword of the last search stays for composing its result pages
  // until a new search runs.
  std::u16string newKeyword;
  QueryRefinements refinements;
  Query parsed;
  // Every refusal returns before any member is changed, so the previous result, keyword and pages
  // stay as they were.
  if (auto refused =
          CheckKeyword(index, scopeRecord, fieldValue, newKeyword, refinements, parsed)) {
    return *refused;
  }

  // From here the state is replaced. The keyword becomes the text the query actually searched, and
  // library queries and narrowing left by the last search are dropped.
  keyword = parsed.SearchedText();
  query = std::move(parsed);
  memberQueries.clear();
  damageShown = false;
  wider.clear();
  narrowedBy.clear();
  // The range goes to the search, which lists only the documents inside it:
  // a catalog branch, the branches of a saved scope, and for a search within
  // results only the pages of the wider result among them.
  DocumentRange documents = SearchRange(catalog, scopeRecord, scopeRange);
  // The range shrinks to the wider result's pages that also lie inside it. Negative entries are
  // dropped before the cast to unsigned.
  if (among != nullptr) {
    std::vector<uint32_t> pages;
    pages.reserve(among->size());
    for (const int32_t page : *among) {
      if (page >= 0 && documents.Holds(static_cast<uint32_t>(page))) {
        pages.push_back(static_cast<uint32_t>(page));
      }
    }
    documents = DocumentRange::OfDocuments(std::move(pages));
  }
  // Only a whole-collection search that is not within results passes no document range to the
  // index.
  const bool whole = scopeRecord == kWholeCollectionRange && among == nullptr;
  index.Search(query, searchMode == 1, whole ? nullptr : &documents);
  const ContentsNodeTag* range = RangeNode(catalog, scopeRecord);
  const HitList& hits = index.GetHitList();
  resultDocuments = hits.hitDocuments;
  resultCounts = hits.hitCounts;
  wholePages = hits.wholePages;
  wholePlaces = hits.wholePlaces;
  // BuildResultList empties resultDocuments and resultCounts and returns the sum of the counts of
  // the entries it made.
  places = BuildResultList(range, resultDocuments, resultCounts, results, &catalog.PageLabels());
  // A new result starts unsorted, on page 1, or on page 0 when it is empty.
  sortColumn = -1;
  sortDescending = false;
  totalPages = TotalPages(results.size());
  currentPage = totalPages > 0 ? 1 : 0;
  std::vector<uint32_t> listed;
  listed.reserve(results.size());
  for (const SearchNodeTag& entry : results)
    listed.push_back(static_cast<uint32_t>(entry.recordIndex));
  spellings = SearchSpellings(index, query, listed);
  narrowedSpelling = -1;
  allResults.clear();
  return {SearchOutcome::searched, {}};
}

// A closed library is refused the same way as a missing range.
SearchReport SearchPanelState::RunLibrarySearch(Library& library, int member, int record,
                                                const std::optional<std::u16string>& fieldValue) {
  if (!library.IsOpen()) return {SearchOutcome::noRange, kNoRangeMessage};
  return RunLibrarySearch(MemberViews(library), member, record, fieldValue);
}

SearchReport SearchPanelState::RunLibrarySearch(const std::vector<LibraryMemberView>& views,
                                                int member, int record,
                                                const std::optional<std::u16string>& fieldValue) {
  if (views.empty()) return {SearchOutcome::noRange, kNoRangeMessage};
  const int members = static_cast<int>(views.size());
  const bool whole = record == kWholeCollectionRange;
  // Except in a whole-library search, the member must index into views.
  if (!whole && (member < 0 || member >= members))
    return {SearchOutcome::noRange, kNoRangeMessage};
  // The keyword is checked as a plain collection checks it, with the index
  // of the range's first member; every member then makes its own query.
  std::u16string newKeyword;
  QueryRefinements refinements;
  Query parsed;
  if (auto refused = CheckKeyword(*views[static_cast<size_t>(whole ? 0 : member)].index, record,
                                  fieldValue, newKeyword, refinements, parsed)) {
    return *refused;
  }
  LibrarySearchRequest request;
  request.keyword = newKeyword;
  request.any = searchMode == 1;
  request.variants = variantFlag;
  request.refinements = refinements;
  if (record != kWholeCollectionRange) {
    request.range.member = member;
    request.range.record = record == kWholeMemberRange ? 0 : record;
  }
  LibrarySearchResult found = SearchLibrary(views, request);
  // Only punctuation has its own message. Any other failure is reported as no range, and the state
  // is still untouched.
  if (found.failure == LibrarySearchFailure::punctuation) {
    return {SearchOutcome::rejected, kPunctuationTermMessage};
  }
  if (found.failure != LibrarySearchFailure::none) {
    return {SearchOutcome::noRange, kNoRangeMessage};
  }
  keyword = parsed.SearchedText();
  query = std::move(parsed);
  // Every member starts with the checked query, then each member found in the result takes the
  // query its own index built.
  memberQueries.assign(views.size(), query);
  for (LibraryMemberHits& part : found.members) {
    memberQueries[static_cast<std::size_t>(part.member)] = std::move(part.query);
  }
  damageShown = false;
  wider.clear();
  narrowedBy.clear();
  results = std::move(found.entries);
  places = static_cast<int>(found.places);
  wholePages = static_cast<int>(found.pages);
  wholePlaces = static_cast<int64_t>(found.places);
  if (record != kWholeCollectionRange) {
    // What the whole library holds, for the summary's offer to search it all.
    LibrarySearchRequest whole = request;
    whole.range = {};
    // Only the totals are wanted from this second search.
    whole.listEntries = false;
    const LibrarySearchResult all = SearchLibrary(views, whole);
    wholePages = static_cast<int>(all.pages);
    wholePlaces = static_cast<int64_t>(all.places);
  }
  // Library entries come straight from SearchLibrary, so the single-collection hit lists are
  // emptied and no spellings are offered.
  resultDocuments.clear();
  resultCounts.clear();
  sortColumn = -1;
  sortDescending = false;
  totalPages = TotalPages(results.size());
  currentPage = totalPages > 0 ? 1 : 0;
  spellings = {};
  narrowedSpelling = -1;
  allResults.clear();
  return {SearchOutcome::searched, {}};
}

SearchReport SearchPanelState::RunLibrarySearchWithin(
    Library& library, int member, int record, const std::optional<std::u16string>& fieldValue) {
  if (!fieldValue) return {SearchOutcome::noValue, {}};
  if (results.empty()) return {SearchOutcome::emptyKeyword, kNoResultsToNarrowMessage};
  // The pages of the wider result, by member then document.
  std::vector<std::pair<int32_t, int32_t>> pages;
  pages.reserve(results.size());
  for (const SearchNodeTag& entry : results) pages.emplace_back(entry.member, entry.recordIndex);
  // Sorted as (member, recordIndex) pairs so that the filter below can binary-search them.
  std::sort(pages.begin(), pages.end());
  WiderResult saved{keyword, searchMode, query,       std::move(results),
                    places,  totalPages, currentPage, narrowedBy};
  // The member queries are saved as well, so that Widen restores them with the wider result.
  saved.memberQueries = memberQueries;
  // wider is moved out because RunLibrarySearch clears it on success. It is put back either way,
  // and the saved result is pushed only after a search.
  std::vector<WiderResult> kept = std::move(wider);
  const SearchReport report = RunLibrarySearch(library, member, record, fieldValue);
  // Every refusal in RunLibrarySearch returns before other state changes, so putting back results
  // and wider restores the wider result.
  if (report.outcome != SearchOutcome::searched) {
    results = std::move(saved.results);  // nothing ran: the result stays as it was
    wider = std::move(kept);
    return report;
  }
  // The library search covered the whole range. Entries not among the wider result's pages are
  // dropped here, and places is summed again from the hits kept.
  std::erase_if(results, [&](const SearchNodeTag& entry) {
    return !std::binary_search(pages.begin(), pages.end(),
                               std::pair<int32_t, int32_t>(entry.member, entry.recordIndex));
  });
  places = 0;
  for (const SearchNodeTag& entry : results) places += entry.hits;
  totalPages = TotalPages(results.size());
  currentPage = totalPages > 0 ? 1 : 0;
  wider = std::move(kept);
  // The label names the wider result's keyword, not the new one.
  narrowedBy = u"結果内検索（" + saved.keyword + u"）";
  wider.push_back(std::move(saved));
  return report;
}

// Gives the damage message only once per search. Each search resets damageShown, so a later search
// can show it again.
std::u16string SearchPanelState::TakeDamageMessage(const CIndex& index) {
  if (damageShown || index.Damage().empty()) return {};
  damageShown = true;
  return DamageMessage(index.Damage());
}

// Narrows to one spelling's documents. A negative index, or the spelling already chosen, returns
// to the whole list. The whole list is swapped back first, so going from spelling 1 to spelling 2
// filters all entries, not the list already narrowed to spelling 1.
bool SearchPanelState::ToggleSpelling(int spelling) {
  const auto& all = spellings.spellings;
  // An index past the spellings changes nothing and reports false.
  if (spelling >= static_cast<int>(all.size())) return false;
  if (narrowedSpelling >= 0) results.swap(allResults);  // back to the whole list
  if (spelling < 0 || spelling == narrowedSpelling) {
    narrowedSpelling = -1;
    allResults.clear();
  } else {
    narrowedSpelling = spelling;
    allResults = results;
    const std::vector<uint32_t>& holding = all[static_cast<size_t>(spelling)].documents;
    std::vector<SearchNodeTag> narrowed;
    for (const SearchNodeTag& entry : allResults) {
      // binary_search needs each spelling's documents in ascending order.
      if (std::binary_search(holding.begin(), holding.end(),
                             static_cast<uint32_t>(entry.recordIndex))) {
        narrowed.push_back(entry);
      }
    }
    results.swap(narrowed);
  }
  totalPages = TotalPages(results.size());
  currentPage = totalPages > 0 ? 1 : 0;
  return true;
}

// Both sides are normalized, so differences that normalization removes do not count. A missing
// field counts as unchanged.
bool SearchPanelState::KeywordDiffers(const std::optional<std::u16string>& fieldValue) const {
  return fieldValue && NormalizeKeyword(*fieldValue) != NormalizeKeyword(keyword);
}

std::u16string SearchPanelState::Summary() const {
  // The whole search, also while a spelling narrows the list.
  const size_t entries = narrowedSpelling >= 0 ? allResults.size() : results.size();
  const std::u16string summary = ResultSummary(static_cast<int>(entries), places);
  if (Narrowed()) return narrowedBy + u"：" + summary;
  return summary;
}

// One index serves every member.
bool SearchPanelState::SortResults(CIndex& index, int column, bool descending) {
  return SortResults([&index](int) -> CIndex& { return index; }, column, descending);
}

// Sorts by category, book, volume, page number, or the context from the hit on, for columns 0 to
// 4. Ties fall back to member and then recordIndex, always ascending, so equal keys keep a fixed
// order in both directions.
bool SearchPanelState::SortResults(const IndexOfMember& indexOf, int column, bool descending) {
  if (column < 0 || column > 4) return false;
  // One key per entry, made once: the context column reads every page.
  std::vector<std::u16string> keys;
  // The page column compares numbers directly and needs no keys.
  if (column != 3) {
    keys.reserve(results.size());
    for (const SearchNodeTag& entry : results) {
      if (column == 0) {
        keys.push_back(entry.category);
      } else if (column == 1) {
        keys.push_back(entry.bookTitle);
      } else if (column == 2) {
        keys.push_back(entry.volumeName);
      } else {
        const std::optional<HitContext> context = ResultContext(indexOf(entry.member), entry);
        // A page without context sorts under an empty key, before any text when ascending.
        keys.push_back(context ? context->hit + context->after : std::u16string());
      }
    }
  }
  std::vector<std::size_t> order(results.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto less = [&](std::size_t a, std::size_t b) {
    const SearchNodeTag& x = results[a];
    const SearchNodeTag& y = results[b];
    if (column == 3) {
      // Pages compare as numbers, not text, so page 9 comes before page 10.
      const auto pageX = static_cast<uint32_t>(x.pageNumber);
      const auto pageY = static_cast<uint32_t>(y.pageNumber);
      if (pageX != pageY) return descending ? pageX > pageY : pageX < pageY;
    } else if (keys[a] != keys[b]) {
      return descending ? keys[a] > keys[b] : keys[a] < keys[b];
    }
    if (x.member != y.member) return x.member < y.member;
    return x.recordIndex < y.recordIndex;
  };
  // std::sort is enough here, because two different entries only compare equal when their member
  // and recordIndex are the same.
  std::sort(order.begin(), order.end(), less);
  std::vector<SearchNodeTag> sorted;
  sorted.reserve(results.size());
  // Entries are moved into the new order by index, and results is then replaced.
  for (std::size_t i : order) sorted.push_back(std::move(results[i]));
  results = std::move(sorted);
  sortColumn = column;
  sortDescending = descending;
  // The view goes back to page 1; an empty list stays on page 0.
  if (totalPages > 0) currentPage = 1;
  return true;
}

bool SearchPanelState::PreviousPage() {
  if (currentPage <= 1) return false;
  --currentPage;
  return true;
}

bool SearchPanelState::NextPage() {
  if (currentPage >= totalPages) return false;
  ++currentPage;
  return true;
}

// Only a valid, different page moves currentPage. The caller uses the action to restore the box or
// to do nothing.
TypedPage SearchPanelState::GoToTypedPage(std::u16string_view boxText) {
  const TypedPage typed = ResolveTypedPage(boxText, currentPage, totalPages);
  if (typed.action == TypedPage::kShow) currentPage = typed.page;
  return typed;
}

// An unknown button changes nothing. Otherwise the index is reopened for the button's target, and
// scopeMode follows, so contexts and distributions read the same text.
bool SearchPanelState::SwitchIndex(CIndex& index, const std::filesystem::path& folder, int button) {
  const std::optional<SearchTarget> target = TargetOfButton(button);
  if (!target) return false;
  index.CloseIndex();
  index.OpenIndex(folder, kCollectionBaseName, *target);
  scopeMode = ScopeModeOf(*target);
  return true;
}

// The same for a collection: its open set switches to the target's index kind.
bool SearchPanelState::SwitchIndex(Collection& collection, int button) {
  const std::optional<SearchTarget> target = TargetOfButton(button);
  if (!target) return false;
  collection.Index().CloseIndex();
  collection.OpenSet(IndexKindOf(*target));
  scopeMode = ScopeModeOf(*target);
  return true;
}

// Each entry is read with its own member's query through QueryFor.
std::optional<HitContext> SearchPanelState::ResultContext(CIndex& index,
                                                          const SearchNodeTag& entry) const {
  HitContext context;
  if (!RecordHitContext(index, entry.recordIndex, QueryFor(entry.member), scopeMode, context)) {
    return std::nullopt;
  }
  return context;
}

std::string SearchPanelState::ExportAllResults(CIndex& index, ExportFormat format,
                                               const std::u16string& range) const {
  return ExportAllResults([&index](int) -> CIndex& { return index; }, format, range, {});
}

std::string SearchPanelState::ExportAllResults(
    const IndexOfMember& indexOf, ExportFormat format, const std::u16string& range,
    const std::vector<std::u16string>& memberNames) const {
  ExportSearch search;
  search.keyword = query.Text();
  search.any = searchMode == 1;
  search.near = query.Near();
  search.excluded = query.Refinements().excluded;
  search.notPartOf = query.Refinements().notPartOf;
  search.within = narrowedBy;
  search.variants = query.VariantsOn();
  search.target = ExportTargetName(scopeMode);
  search.range = range;
  search.library = !memberNames.empty();
  // A CSV starts with the UTF-8 byte order mark.
  std::string out = format == ExportFormat::csv ? "\xEF\xBB\xBF" : "";
  out += ExportHeaderLines(format, search);
  const std::u16string none;
  for (const SearchNodeTag& entry : results) {
    ExportRow row{&entry, {}};
    if (const auto context = ResultContext(indexOf(entry.member), entry)) {
      row.context = ContextLine(*context);
    }
    const auto member = static_cast<std::size_t>(entry.member);
    // In a library export every row gets a member name, which is empty for a member missing from
    // memberNames. A plain export passes null.
    out += ExportRowLine(
        format, row,
        search.library ? (member < memberNames.size() ? &memberNames[member] : &none) : nullptr);
  }
  return out;
}

// Member 0 selects the plain collection's query.
int SearchPanelState::ComposeResultPage(CIndex& index, int32_t recordIndex,
                                        std::string& page) const {
  return ComposeResultPage(index, 0, recordIndex, page);
}

int SearchPanelState::ComposeResultPage(CIndex& index, int member, int32_t recordIndex,
                                        std::string& page) const {
  page.clear();
  return index.ComposeHitPage(recordIndex, page, QueryFor(member), scopeMode);
}

SearchReport SearchPanelState::RunSearchWithin(CIndex& index, const CCatalog& catalog,
                                               int scopeRecord,
                                               const std::optional<std::u16string>& fieldValue) {
  if (!fieldValue) return {SearchOutcome::noValue, {}};
  if (results.empty()) return {SearchOutcome::emptyKeyword, kNoResultsToNarrowMessage};
  // The pages of the wider result, ascending: the new search lists only them.
  std::vector<int32_t> pages;
  pages.reserve(results.size());
  for (const SearchNodeTag& entry : results) pages.push_back(entry.recordIndex);
  // Ascending, as the document list of the new search is built from them in this order.
  std::sort(pages.begin(), pages.end());
  // The wider result is moved aside, not copied, and comes back when the
  // search does not run.
  WiderResult saved{keyword, searchMode, query,       std::move(results),
                    places,  totalPages, currentPage, narrowedBy};
  std::vector<WiderResult> kept = std::move(wider);
  // RunSearchAmong clears wider when it runs, so wider is moved out above and restored here.
  const SearchReport report = RunSearchAmong(index, catalog, scopeRecord, fieldValue, &pages);
  if (report.outcome != SearchOutcome::searched) {
    results = std::move(saved.results);  // nothing ran: the result stays as it was
    wider = std::move(kept);
    return report;
  }
  wider = std::move(kept);
  narrowedBy = u"結果内検索（" + saved.keyword + u"）";
  wider.push_back(std::move(saved));
  return report;
}

// Keeps the entries of this member whose page lies in the node's range, which counts documents
// from 1, so recordIndex + 1 is tested, as BuildResultList does. The whole result, with its member
// queries, goes onto wider first so that Widen brings it back.
bool SearchPanelState::NarrowToBranch(const ContentsNodeTag& node, int member) {
  if (results.empty()) return false;
  WiderResult saved{keyword, searchMode, query,       results,
                    places,  totalPages, currentPage, narrowedBy};
  saved.memberQueries = memberQueries;
  wider.push_back(std::move(saved));
  std::erase_if(results, [&](const SearchNodeTag& entry) {
    return entry.member != member || !node.Holds(static_cast<uint32_t>(entry.recordIndex) + 1u);
  });
  places = 0;
  for (const SearchNodeTag& entry : results) places += entry.hits;
  totalPages = TotalPages(results.size());
  currentPage = totalPages > 0 ? 1 : 0;
  narrowedBy = u"分布で絞り込み（" + node.name + u"）";
  return true;
}

// A negative member takes every member. Otherwise only that member is taken, and one at or past
// the count gives no rows, because last falls below first. Character counts are cached per member
// and dropped when the scope mode or the member count changes.
std::vector<DistributionRow> SearchPanelState::LibraryDistribution(
    Library& library, int member, int record,
    const std::function<bool(int64_t done, int64_t total)>& progress) {
  const int members = static_cast<int>(library.MemberCount());
  const int first = member >= 0 ? member : 0;
  const int last = member >= 0 ? std::min(member, members - 1) : members - 1;
  if (memberCharactersScope != scopeMode || memberCharacters.size() != library.MemberCount()) {
    memberCharacters.assign(library.MemberCount(), CharacterCounts());
    memberCharactersScope = scopeMode;
  }
  // The members' counts in one progress: every store's records together.
  int64_t total = 0, before = 0;
  for (int m = first; m <= last; ++m) {
    // Only members still to be counted add to the total.
    if (memberCharacters[static_cast<size_t>(m)].Empty()) {
      total += library.MemberCollection(static_cast<size_t>(m)).Index().Store().GetRecordCount();
    }
  }
  std::vector<DistributionRow> rows;
  for (int m = first; m <= last; ++m) {
    Collection& collection = library.MemberCollection(static_cast<size_t>(m));
    CharacterCounts& counts = memberCharacters[static_cast<size_t>(m)];
    if (counts.Empty()) {
      // Each member's progress is offset by the records counted before it, so the callback sees
      // one run from 0 to total; its answer is handed back to Count.
      counts.Count(collection.Index(), scopeMode, [&](int64_t done, int64_t) {
        return !progress || progress(before + done, total);
      });
      before += collection.Index().Store().GetRecordCount();
    }
    const CCatalog& catalog = collection.Catalog();
    const ContentsNodeTag* range =
        member < 0 || record == kWholeMemberRange ? &catalog.Root() : RangeNode(catalog, record);
    if (range == nullptr) continue;
    std::vector<uint32_t> documents, hits;
    for (const SearchNodeTag& entry : results) {
      if (entry.member != m) continue;
      documents.push_back(static_cast<uint32_t>(entry.recordIndex));
      hits.push_back(static_cast<uint32_t>(entry.hits));
    }
    std::vector<DistributionRow> part = BuildDistribution(*range, documents, hits, counts);
    rows.insert(rows.end(), std::make_move_iterator(part.begin()),
                std::make_move_iterator(part.end()));
  }
  return rows;
}

// Refused while the result comes from a library search. Only results, not member queries, are
// saved onto wider.
bool SearchPanelState::NarrowToBranch(const ContentsNodeTag& node) {
  if (results.empty() || SearchedLibrary()) return false;
  wider.push_back(WiderResult{keyword, searchMode, query, results, places, totalPages, currentPage,
                              narrowedBy});
  std::erase_if(results, [&](const SearchNodeTag& entry) {
    return !node.Holds(static_cast<uint32_t>(entry.recordIndex) + 1u);
  });
  places = 0;
  for (const SearchNodeTag& entry : results) places += entry.hits;
  totalPages = TotalPages(results.size());
  currentPage = totalPages > 0 ? 1 : 0;
  narrowedBy = u"分布で絞り込み（" + node.name + u"）";
  return true;
}

// Restores the latest wider result and drops it. The sort column, spellings and allResults are
// left as they are.
bool SearchPanelState::Widen() {
  if (wider.empty()) return false;
  WiderResult& back = wider.back();
  keyword = std::move(back.keyword);
  searchMode = back.searchMode;
  query = std::move(back.query);
  results = std::move(back.results);
  places = back.places;
  totalPages = back.totalPages;
  currentPage = back.currentPage;
  narrowedBy = std::move(back.narrowedBy);
  memberQueries = std::move(back.memberQueries);
  wider.pop_back();
  return true;
}

// Characters are counted again only when the scope mode changes or the counts are empty. The range
// comes from RangeNode, so the whole collection and a saved scope use the root.
std::vector<DistributionRow> SearchPanelState::Distribution(
    CIndex& index, const CCatalog& catalog, int scopeRecord,
    const std::function<bool(int64_t done, int64_t total)>& progress) {
  if (charactersScope != scopeMode || characters.Empty()) {
    characters.Count(index, scopeMode, progress);
    charactersScope = scopeMode;
  }
  const ContentsNodeTag* range = RangeNode(catalog, scopeRecord);
  if (range == nullptr) return {};
  std::vector<uint32_t> documents, counts;
  documents.reserve(results.size());
  counts.reserve(results.size());
  for (const SearchNodeTag& entry : results) {
    documents.push_back(static_cast<uint32_t>(entry.recordIndex));
    counts.push_back(static_cast<uint32_t>(entry.hits));
  }
  return BuildDistribution(*range, documents, counts, characters);
}
