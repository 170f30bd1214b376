// morvane-search over a library folder: the members searched as one.
#include <charconv>
#include <map>
#include <ostream>

#include "collection/library.h"
#include "file/utf8path.h"
#include "hitwriter.h"
#include "index/charactercount.h"
#include "index/context.h"
#include "search.h"
#include "searchsteps.h"
#include "stepclock.h"
#include "text/codeconverter.h"
#include "views/distribution.h"
#include "views/librarysearch.h"
#include "views/resultexport.h"

namespace {

// Wraps Utf16ToUtf8Replacing for the keyword, a rejected unit and the summary line.
std::string Utf8(const std::u16string& text) { return Utf16ToUtf8Replacing(text); }

// A linear search of result.members, run once per exported entry. nullptr when the member has no
// part; PrintTsv then leaves that row's context empty.
const LibraryMemberHits* PartOf(const LibrarySearchResult& result, int member) {
  for (const LibraryMemberHits& part : result.members) {
    if (part.member == member) return &part;
  }
  return nullptr;
}

// The name of the range as the export's header records it: "全体", the
// member's name, or the member's name and the branch's.
std::u16string RangeName(const OpenMembers& library, const LibraryRange& range) {
  // A negative member stands for the whole library.
  if (range.member < 0) return u"全体";
  std::u16string name;
  Utf8ToUtf16(library.members[static_cast<size_t>(range.member)].name, name);
  // Record 0 stands for the whole member.
  if (range.record == 0) return name;
  const ContentsNodeTag* node =
      library.views[static_cast<size_t>(range.member)].catalog->ScopeNode(range.record);
  // When ScopeNode finds no node for the record, the member's name alone is used.
  return node ? name + u"/" + node->name : name;
}

// The members first, each with the rows of its own catalog one level down.
int PrintDistribution(const OpenMembers& library, const SearchRequest& request,
                      const LibrarySearchResult& result, std::ostream& out, std::ostream& err) {
  std::vector<DistributionRow> rows;
  for (const LibraryMemberHits& part : result.members) {
    // A member without hits has no rows; its pages are not read.
    if (part.documents.empty()) continue;
    CIndex& index = *library.views[static_cast<size_t>(part.member)].index;
    CharacterCounts characters;
    // A failed count is reported but is not fatal: the distribution is still printed, with the
    // unreadable pages counting zero characters.
    if (!characters.Count(index, request.scopeMode)) {
      err << kProgram << "some pages of \""
          << library.members[static_cast<size_t>(part.member)].folder
          << "\" cannot be read: their characters count 0 (" << index.Store().LastError() << ")\n";
    }
    std::vector<DistributionRow> memberRows =
        BuildDistribution(*part.range, part.documents, part.counts, characters);
    DistributionRow member;
    member.level = 1;
    Utf8ToUtf16(library.members[static_cast<size_t>(part.member)].name, member.name);
    member.pages = part.documents.size();
    for (const uint32_t count : part.counts) member.places += count;
    // The member row counts the characters of its range: all records at level 0, else the span
    // NodeRecords gives. For first 10 and end 25 that is 15 records; an empty span counts 0.
    uint64_t first = 0, end = characters.Records();
    if (part.range->level != 0) NodeRecords(*part.range, first, end);
    member.characters = end > first ? characters.Range(first, end - first) : 0;
    // Places per 10,000 characters; 30 places in 60,000 characters give 5. With no characters the
    // rate is 0 instead of a division by zero.
    member.rate = member.characters ? 10000.0 * static_cast<double>(member.places) /
                                          static_cast<double>(member.characters)
                                    : 0;
    rows.push_back(std::move(member));
    // The member's own rows follow its row one level deeper, so the member rows sit at level 1.
    for (DistributionRow& row : memberRows) {
      ++row.level;
      rows.push_back(std::move(row));
    }
  }
  out << DistributionTsv(rows);
  // Always exitOk; the caller reports damage after the output.
  return exitOk;
}

int PrintTsv(const OpenMembers& library, const SearchRequest& request, const LibraryRange& range,
             const LibrarySearchResult& result, std::ostream& out) {
  // The keyword, near and refinements come from the first member's query, so result.members must
  // hold at least one part here.
  const LibraryMemberHits& firstPart = result.members.front();
  ExportSearch search;
  search.keyword = firstPart.query.Text();
  // An any search combined with near is exported as not any.
  search.any = request.any && !request.near;
  search.variants = request.variants;
  search.target = ExportTargetName(request.scopeMode);
  search.range = RangeName(library, range);
  search.near = firstPart.query.Near();
  search.excluded = firstPart.query.Refinements().excluded;
  search.notPartOf = firstPart.query.Refinements().notPartOf;
  search.library = true;
  out << ExportHeaderLines(ExportFormat::tsv, search);
  // Each row's context comes from its own member's index and query; when the member has no part or
  // RecordHitContext fails, the context stays empty.
  for (const SearchNodeTag& entry : result.entries) {
    const LibraryMemberHits* part = PartOf(result, entry.member);
    CIndex& index = *library.views[static_cast<size_t>(entry.member)].index;
    ExportRow row{&entry, {}};
    std::u16string name;
    Utf8ToUtf16(library.members[static_cast<size_t>(entry.member)].name, name);
    HitContext context;
    if (part &&
        RecordHitContext(index, entry.recordIndex, part->query, request.scopeMode, context)) {
      row.context = ContextLine(context);
    }
    out << ExportRowLine(ExportFormat::tsv, row, &name);
  }
  return exitOk;
}

// The damage every member's index found, told after the output.
int ReportLibraryDamage(const OpenMembers& library, int status, std::ostream& err) {
  // Damage is reported member by member, and the status each ReportDamage returns is passed on to
  // the next call.
  for (const LibraryMemberView& view : library.views) {
    status = ReportDamage(*view.index, status, err);
  }
  return status;
}

}  // namespace

bool ParseLibraryAddress(const std::vector<LibraryMember>& members, const std::string& text,
                         LibraryRange& range, std::string& error, bool page) {
  // Without a slash, substr takes the whole text as the folder.
  const size_t slash = text.find('/');
  const std::string folder = text.substr(0, slash);
  std::optional<size_t> member;
  // The first member whose folder matches exactly is chosen.
  for (size_t m = 0; m < members.size() && !member; ++m) {
    if (members[m].folder == folder) member = m;
  }
  if (!member) {
    error = "no member \"" + folder + "\" in the library (members:";
    for (const LibraryMember& each : members) error += " " + each.folder;
    error += ")";
    return false;
  }
  // Starts as the whole member (record 0); only MEMBER/RECORD sets a record.
  range = {static_cast<int>(*member), 0};
  if (slash == std::string::npos) return true;
  const std::string digits = text.substr(slash + 1);
  int record = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), record);
  // The digits must parse completely: "a/12" gives 12, while "a/12x" and "a/" are rejected. A page
  // allows record 0, a range needs 1 or more, so "a/-1" fails both.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      record < (page ? 0 : 1)) {
    error = "\"" + text + "\" is no address: " +
            (page ? "MEMBER/RECORD, RECORD a recordIndex (0, 1, ...)"
                  : "MEMBER or MEMBER/RECORD, RECORD a catalog record (1, 2, ...)");
    return false;
  }
  range.record = record;
  return true;
}

int RunLibrarySearch(const SearchRequest& request, std::ostream& out, std::ostream& err) {
  std::u16string keyword;
  int status = exitOk;
  // Keyword and refinements are checked before the library is opened, so usage errors return
  // without reading data; these refinements are dropped, since SearchOpenMembers prepares them
  // again.
  if (!PrepareKeyword(request.keywords, keyword, status, err)) return status;
  {
    QueryRefinements refinements;
    if (!PrepareRefinements(request, refinements, status, err)) return status;
  }
  Library library;
  if (!library.Open(request.data, request.indexKind)) {
    err << kProgram << DescribeLibraryError(request.data, library.Error()) << "\n";
    return exitData;
  }
  if (request.steps) request.steps->Mark("index open");
  return SearchOpenLibrary(library, keyword, request, out, err);
}

int SearchMembers(const OpenMembers& library, const SearchRequest& request, std::ostream& out,
                  std::ostream& err) {
  std::u16string keyword;
  int status = exitOk;
  if (!PrepareKeyword(request.keywords, keyword, status, err)) return status;
  return SearchOpenMembers(library, keyword, request, out, err);
}

// Copies each member's description so that an opened Library and a caller's own OpenMembers take
// the same path.
int SearchOpenLibrary(Library& library, const std::u16string& keyword, const SearchRequest& request,
                      std::ostream& out, std::ostream& err) {
  std::vector<LibraryMember> members;
  for (size_t m = 0; m < library.MemberCount(); ++m) members.push_back(library.Member(m));
  return SearchOpenMembers({members, MemberViews(library)}, keyword, request, out, err);
}

int SearchOpenMembers(const OpenMembers& library, const std::u16string& keyword,
                      const SearchRequest& request, std::ostream& out, std::ostream& err) {
  const auto mark = [&request](const char* step) {
    if (request.steps) request.steps->Mark(step);
  };
  LibrarySearchRequest search;
  search.keyword = keyword;
  search.any = request.any;
  search.variants = request.variants;
  int status = exitOk;
  if (!PrepareRefinements(request, search.refinements, status, err)) return status;
  // --near, when given, is set on the refinements the members are searched with.
  if (request.near) search.refinements.near = static_cast<uint32_t>(*request.near);
  std::string error;
  // --range uses the non-page form, so a given record must be 1 or more.
  if (request.libraryRange &&
      !ParseLibraryAddress(library.members, *request.libraryRange, search.range, error)) {
    err << kProgram << "--range: " << error << "\n";
    return exitUsage;
  }

  if (request.libraryCompose) {
    // A page is one member's: composed by that member's collection, with the
    // query made from its own index.
    LibraryRange page;
    // A bare member name parses as an address but names no page; that case leaves error empty, so
    // the message is built here. "a" gives "names no page".
    if (!ParseLibraryAddress(library.members, *request.libraryCompose, page, error, true) ||
        request.libraryCompose->find('/') == std::string::npos) {
      err << kProgram << "--compose: "
          << (error.empty() ? "\"" + *request.libraryCompose + "\" names no page: MEMBER/RECORD"
                            : error)
          << "\n";
      return exitUsage;
    }
    const LibraryMemberView& member = library.views[static_cast<size_t>(page.member)];
    // The one-member request drops the library options and passes the record as compose to the
    // single-collection search.
    SearchRequest one = request;
    one.libraryCompose.reset();
    one.libraryRange.reset();
    one.compose = page.record;
    return SearchOpenCollection(*member.index, *member.catalog, keyword, one, out, err);
  }

  // Result entries are listed only when they will be printed, not for a distribution.
  search.listEntries = !request.distribution;
  const LibrarySearchResult result = SearchLibrary(library.views, search);
  switch (result.failure) {
    case LibrarySearchFailure::none:
      break;
    case LibrarySearchFailure::noMember:
      err << kProgram << "--range: no such member\n";
      return exitUsage;
    case LibrarySearchFailure::noRecord: {
      const LibraryMemberView& member = library.views[static_cast<size_t>(result.failedMember)];
      // When the member's index is damaged, the missing record is reported as damage with exitData
      // rather than as a usage error.
      if (!member.index->Damage().empty()) return ReportDamage(*member.index, exitData, err);
      err << kProgram << "--range: no catalog record " << search.range.record << " in \""
          << library.members[static_cast<size_t>(result.failedMember)].folder << "\" (records 1 to "
          << member.catalog->NextRecord() - 1 << ")\n";
      return exitUsage;
    }
    case LibrarySearchFailure::damagedRecord:
      err << kProgram << "--range: catalog record " << search.range.record << " of \""
          << library.members[static_cast<size_t>(result.failedMember)].folder
          << "\" is damaged: it is not part of the catalog tree\n";
      return exitData;
    case LibrarySearchFailure::punctuation:
      err << kProgram << "the keyword is rejected: the term starting with \""
          << Utf8(std::u16string(1, result.rejectedUnit))
          << "\" holds only punctuation, which this collection ignores (a phrase matches with "
             "or without it)\n";
      return exitRejected;
  }
  mark("query");
  if (request.distribution) {
    // Both the distribution and the TSV export flush the output before damage is reported, so
    // damage messages follow it.
    const int printed = PrintDistribution(library, request, result, out, err);
    out.flush();
    mark("output");
    return ReportLibraryDamage(library, printed, err);
  }
  if (request.tsv) {
    const int printed = PrintTsv(library, request, search.range, result, out);
    out.flush();
    mark("output");
    return ReportLibraryDamage(library, printed, err);
  }

  // The names of each member's results, read in one pass over its store.
  std::vector<std::string> names(result.entries.size());
  // Entries are taken in runs of one member; each run is one VisitRecordNames pass, and k counts
  // within the run, hence names[begin + k]. Members 0, 0, 1 give runs [0,2) and [2,3); a member
  // whose entries are not adjacent gets one pass per run.
  for (size_t begin = 0; begin < result.entries.size();) {
    const int member = result.entries[begin].member;
    size_t end = begin;
    std::vector<uint32_t> records;
    while (end < result.entries.size() && result.entries[end].member == member) {
      records.push_back(static_cast<uint32_t>(result.entries[end].recordIndex));
      ++end;
    }
    library.views[static_cast<size_t>(member)].index->Store().VisitRecordNames(
        records, [&](size_t k, std::string_view name) { names[begin + k] = std::string(name); });
    begin = end;
  }
  mark("names");
  // Spellings are gathered only for a variant search; otherwise an empty report goes to Begin.
  const SpellingReport spellings =
      request.variants ? LibrarySpellings(library.views, result) : SpellingReport{};
  mark("spellings");
  HitWriter writer(out, request.json);
  // Begin takes the first member's query, which again needs at least one part.
  writer.Begin(Utf8(keyword), result.pages, result.places, result.members.front().query, spellings);
  for (size_t i = 0; i < result.entries.size(); ++i) {
    const LibraryMember& member = library.members[static_cast<size_t>(result.entries[i].member)];
    writer.Add(result.entries[i], names[i], member.folder, member.name);
  }
  // Pages and places are narrowed to int for ResultSummary.
  writer.End(Utf8(ResultSummary(static_cast<int>(result.pages), static_cast<int>(result.places))));
  out.flush();
  mark("output");
  // Starts the damage report from exitOk, since the listing itself cannot fail.
  return ReportLibraryDamage(library, exitOk, err);
}
