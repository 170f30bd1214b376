#include "search.h"
#include "searchsteps.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "file/utf8path.h"
#include "support/messages.h"
#include "hitwriter.h"
#include "stepclock.h"
#include "index/charactercount.h"
#include "index/context.h"
#include "index/index.h"
#include "index/spellings.h"
#include "text/codeconverter.h"
#include "collection/catalog.h"
#include "collection/collection.h"
#include "collection/library.h"
#include "views/distribution.h"
#include "views/resultexport.h"
#include "views/resultlist.h"
#include "views/searchscope.h"

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CodeUnitName(char16_t unit) {
  char text[32];
  if (unit >= 0x20 && unit < 0x7F) {
    std::snprintf(text, sizeof text, "\"%c\" (U+%04X)", static_cast<char>(unit), unit);
  } else {
    std::snprintf(text, sizeof text, "U+%04X", unit);
  }
  return text;
}

}  // namespace

// The keyword as the reader searches it: the words joined with one space,
// every U+3000 turned into a space. False (with the exit status) when it
// cannot be searched.
bool PrepareKeyword(const std::vector<std::string>& words, std::u16string& keyword, int& status,
                    std::ostream& err) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) joined += (i ? " " : "") + words[i];
  std::u16string text;
  if (!Utf8ToUtf16(joined, text)) {
    err << kProgram << "the keyword is not valid UTF-8\n";
    status = exitUsage;
    return false;
  }
  keyword = NormalizeKeyword(text);
  const Query query(keyword);
  if (query.Rejection() == QueryRejection::unsearchable) {
    err << kProgram << "the keyword is rejected: it holds " << CodeUnitName(query.RejectedUnit())
        << "; a keyword holds Chinese characters, kana, '*', '?' and spaces\n";
    status = exitRejected;
    return false;
  }
  if (query.Rejection() == QueryRejection::empty) {
    err << kProgram << "the keyword is empty\n";
    status = exitRejected;
    return false;
  }
  // A term is searched with leading '*' dropped and each run of '*' as one;
  // more than kMaxTermLength code units before its final '*' can never be
  // found.
  constexpr size_t kMaxTermLength = 298;
  size_t length = 0;
  for (size_t i = 0; i <= keyword.size(); ++i) {
    const char16_t unit = i < keyword.size() ? keyword[i] : u' ';
    if (unit == u' ') {
      if (length > 0 && keyword[i - 1] == u'*') --length;  // the final '*'
      if (length > kMaxTermLength) {
        err << kProgram << "the keyword is rejected: a term is " << length
            << " characters long (runs of '*' counted once); at most " << kMaxTermLength
            << " can be searched\n";
        status = exitRejected;
        return false;
      }
      length = 0;
    } else if (unit != u'*' || (length > 0 && keyword[i - 1] != u'*')) {
      ++length;
    }
  }
  return true;
}

// After the output: the damage the index found on the way, one line per
// file, and the status that tells of it. The list printed is what could be
// read: a damaged list ends where its damage is.
int ReportDamage(const CIndex& index, int status, std::ostream& err) {
  if (index.Damage().empty()) return status;
  for (const CollectionDamage& damage : index.Damage()) {
    err << kProgram
        << "the collection is damaged and the result may be incomplete: " << DescribeDamage(damage)
        << "\n";
  }
  return status == exitOk ? exitData : status;
}

// The refinement words of the command line (--not, --not-part-of) as the
// query takes them: each option's words joined with a space. False (with the
// exit status) when one cannot be searched.
bool PrepareRefinements(const SearchRequest& request, QueryRefinements& refinements, int& status,
                        std::ostream& err) {
  auto prepare = [&](const std::vector<std::string>& words, const char* option,
                     std::u16string& text) {
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) joined += (i ? " " : "") + words[i];
    std::u16string wide;
    if (!Utf8ToUtf16(joined, wide)) {
      err << kProgram << option << ": not valid UTF-8\n";
      status = exitUsage;
      return false;
    }
    text = NormalizeKeyword(wide);
    const Query words16(text);
    if (words16.Rejection() == QueryRejection::unsearchable) {
      err << kProgram << option << " is rejected: it holds " << CodeUnitName(words16.RejectedUnit())
          << "; it holds Chinese characters, kana, '*', '?' and spaces\n";
      status = exitRejected;
      return false;
    }
    return true;
  };
  if (!prepare(request.excluded, "--not", refinements.excluded) ||
      !prepare(request.notPartOf, "--not-part-of", refinements.notPartOf)) {
    return false;
  }
  if (refinements.notPartOf.find(u'*') != std::u16string::npos) {
    err << kProgram << "--not-part-of is rejected: a phrase holds no '*'\n";
    status = exitRejected;
    return false;
  }
  if (request.near) refinements.near = static_cast<uint32_t>(*request.near);
  return true;
}

namespace {

// The distribution of the hits over the branches at or below the range (the
// whole collection without one), with each branch's indexed characters
// counted from the stored pages of the target's scope.
int PrintDistribution(CIndex& index, const SearchRequest& request, const ContentsNodeTag& range,
                      const HitList& hits, std::ostream& out, std::ostream& err) {
  CharacterCounts characters;
  if (!characters.Count(index, request.scopeMode)) {
    err << kProgram << "some pages cannot be read: their characters count 0 ("
        << index.Store().LastError() << ")\n";
  }
  out << DistributionTsv(BuildDistribution(range, hits.hitDocuments, hits.hitCounts, characters));
  return exitOk;
}

bool OpenData(CIndex& index, const SearchRequest& request, std::ostream& err) {
  index.SetFailureHook([&err](const std::string& reason) {
    err << kProgram << kOpenFailureMessage << " (" << reason << ")\n";
  });
  if (!index.OpenIndex(request.data, kCollectionBaseName, request.indexKind)) return false;
  if (CollectionError format; !CheckCollectionFormat(index, format)) {
    err << kProgram << DescribeCollectionError(request.data, format) << "\n";
    return false;
  }
  return true;
}

// The record names of results in any order, in one buffer: read in header
// order (each piece of the header once), looked up by result. A name that
// cannot be read is empty.
class NameTable {
 public:
  NameTable(CIndex& index, const std::vector<uint32_t>& records) : spans_(records.size()) {
    std::vector<uint64_t> order(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      order[i] = (static_cast<uint64_t>(records[i]) << 32) | i;
    }
    std::sort(order.begin(), order.end());
    std::vector<uint32_t> sorted(order.size());
    for (size_t k = 0; k < order.size(); ++k) sorted[k] = static_cast<uint32_t>(order[k] >> 32);
    index.Store().VisitRecordNames(sorted, [&](size_t k, std::string_view name) {
      spans_[order[k] & 0xFFFFFFFFu] = {bytes_.size(), name.size()};
      bytes_ += name;
    });
  }
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_).substr(spans_[i].first, spans_[i].second);
  }

 private:
  std::string bytes_;
  std::vector<std::pair<size_t, size_t>> spans_;  // offset and length of each name
};

int ComposePage(CIndex& index, const SearchRequest& request, const Query& query, std::ostream& out,
                std::ostream& err) {
  const int64_t record = *request.compose;
  const int32_t records = index.Store().GetRecordCount();
  if (record < 0 || record >= records) {
    // A record the store says it has (its page count) but does not hold is
    // damage, not a wrong command line.
    const bool damaged = record >= 0 && record < index.GetHeaderValue();
    err << kProgram << "--compose: no record " << record << " (the collection has records 0 to "
        << records - 1
        << (damaged ? "; its store is damaged: it counts " +
                          std::to_string(index.GetHeaderValue()) + " pages"
                    : "")
        << ")\n";
    return damaged ? exitData : exitUsage;
  }
  std::string document;
  if (!index.ReadDocument(static_cast<int32_t>(record), document)) {
    err << kProgram << "--compose: record " << record
        << " cannot be read: " << index.Store().LastError() << "\n";
    return exitData;
  }
  std::string page;
  const int anchors =
      index.ComposeHitPage(static_cast<int32_t>(record), page, query, request.scopeMode);
  out.write(page.data(), static_cast<std::streamsize>(page.size()));
  out.flush();
  err << "anchors: " << anchors << "\n";
  return ReportDamage(index, exitOk, err);
}

// The export columns of every result, in the range or (without one) in
// each category of the catalog in turn, with the context of its first hit.
int PrintTsv(CIndex& index, const SearchRequest& request, const Query& query,
             const ContentsNodeTag* range, const std::u16string& rangeName, const HitList& hits,
             const CCatalog& catalog, std::ostream& out) {
  ExportSearch search;
  search.keyword = query.Text();
  search.any = request.any && !request.near;
  search.variants = request.variants;
  search.target = ExportTargetName(request.scopeMode);
  search.range = rangeName;
  search.near = query.Near();
  search.excluded = query.Refinements().excluded;
  search.notPartOf = query.Refinements().notPartOf;
  std::vector<const ContentsNodeTag*> ranges;
  if (range) {
    ranges.push_back(range);
  } else {
    for (const auto& child : catalog.Root().children) ranges.push_back(child.get());
  }
  out << ExportHeaderLines(ExportFormat::tsv, search);
  for (const ContentsNodeTag* node : ranges) {
    std::vector<uint32_t> documents = hits.hitDocuments;
    std::vector<uint32_t> counts = hits.hitCounts;
    std::vector<SearchNodeTag> entries;
    BuildResultList(node, documents, counts, entries, &catalog.PageLabels());
    for (const SearchNodeTag& entry : entries) {
      ExportRow row{&entry, {}};
      HitContext context;
      if (RecordHitContext(index, entry.recordIndex, query, request.scopeMode, context)) {
        row.context = ContextLine(context);
      }
      out << ExportRowLine(ExportFormat::tsv, row);
    }
  }
  return exitOk;
}

void AddNode(const ContentsNodeTag& node, Json& list) {
  Json item;
  item["record"] = node.recordIndex;
  item["name"] = Utf16ToUtf8Replacing(node.name);
  item["level"] = node.level;
  item["docID"] = node.docID;
  item["docNo"] = node.docNo;
  item["curFileName"] = node.curFileName;
  Json children = Json::array();
  for (const auto& child : node.children) AddNode(*child, children);
  item["children"] = std::move(children);
  list.push_back(std::move(item));
}

void PrintNode(const ContentsNodeTag& node, int depth, std::ostream& out) {
  out << std::string(2 * depth, ' ') << node.recordIndex << '\t' << Utf16ToUtf8Replacing(node.name)
      << "\tdocID=" << node.docID << " docNo=" << node.docNo << " curFileName=" << node.curFileName
      << '\n';
  for (const auto& child : node.children) PrintNode(*child, depth + 1, out);
}

}  // namespace

int RunSearch(const SearchRequest& request, std::ostream& out, std::ostream& err) {
  if (IsLibraryFolder(request.data)) return RunLibrarySearch(request, out, err);
  std::u16string keyword;
  int status = exitOk;
  if (!PrepareKeyword(request.keywords, keyword, status, err)) return status;
  {
    QueryRefinements refinements;
    if (!PrepareRefinements(request, refinements, status, err)) return status;
  }
  const auto mark = [&request](const char* step) {
    if (request.steps) request.steps->Mark(step);
  };

  // The index first: it holds the collection folder, and the catalog is
  // read from that same collection even if a builder replaces the folder
  // meanwhile.
  CIndex index;
  if (!OpenData(index, request, err)) return exitData;
  mark("index open");
  CCatalog catalog;
  if (request.range || !request.scope.empty() || request.tsv || request.distribution) {
    const std::filesystem::path file = request.data / kCatalogFileName;
    if (!catalog.Load(index, request.data)) {
      err << kProgram << "cannot read the catalog " << PathToUtf8(file) << "\n";
      return exitData;
    }
    mark("catalog");
  }
  return SearchOpenCollection(index, catalog, keyword, request, out, err);
}

int SearchOpenCollection(CIndex& index, const CCatalog& catalog, const std::u16string& keyword,
                         const SearchRequest& request, std::ostream& out, std::ostream& err) {
  const auto mark = [&request](const char* step) {
    if (request.steps) request.steps->Mark(step);
  };
  QueryRefinements refinements;
  int status = exitOk;
  if (!PrepareRefinements(request, refinements, status, err)) return status;
  const ContentsNodeTag* range = nullptr;
  if (request.range) {
    if (*request.range >= 1 && *request.range < catalog.NextRecord()) {
      range = catalog.ScopeNode(static_cast<int>(*request.range));
    }
    if (!range && *request.range >= 1 && *request.range < catalog.NextRecord()) {
      err << kProgram << "--range: catalog record " << *request.range
          << " is damaged: it is not part of the catalog tree\n";
      return exitData;
    }
    if (!range && !index.Damage().empty()) {
      // A catalog cut short lacks the record: the damage, not the command
      // line, is the cause.
      return ReportDamage(index, exitData, err);
    }
    if (!range) {
      err << kProgram << "--range: no catalog record " << *request.range
          << " in the catalog tree (records 1 to " << catalog.NextRecord() - 1 << ")\n";
      return exitUsage;
    }
  }

  // The documents searched: the branch, or several branches whose results
  // are named as in the whole collection.
  DocumentRange documents;
  if (range) documents = RangeOfNodes({range});
  std::u16string rangeName = range ? range->name : u"全体";
  if (!request.scope.empty()) {
    std::vector<const ContentsNodeTag*> nodes;
    rangeName.clear();
    for (const int64_t record : request.scope) {
      const ContentsNodeTag* node = record >= 1 && record < catalog.NextRecord()
                                        ? catalog.ScopeNode(static_cast<int>(record))
                                        : nullptr;
      if (node == nullptr) {
        if (!index.Damage().empty()) return ReportDamage(index, exitData, err);
        err << kProgram << "--range: no catalog record " << record
            << " in the catalog tree (records 1 to " << catalog.NextRecord() - 1 << ")\n";
        return exitUsage;
      }
      nodes.push_back(node);
      rangeName += (rangeName.empty() ? u"" : u"・") + node->name;
    }
    documents = RangeOfNodes(nodes);
    range = &catalog.Root();
  }

  const Query query = index.MakeQuery(keyword, request.variants, refinements);
  if (query.Rejection() == QueryRejection::punctuation) {
    // Only a collection built with the sections rule drops punctuation.
    err << kProgram << "the keyword is rejected: the term starting with \""
        << Utf16ToUtf8Replacing(std::u16string(1, query.RejectedUnit()))
        << "\" holds only punctuation, which this collection ignores (a phrase matches with or "
           "without it)\n";
    return exitRejected;
  }
  if (request.compose) return ComposePage(index, request, query, out, err);

  index.Search(query, request.any, range ? &documents : nullptr);
  const bool scoping = !request.scope.empty();
  const HitList& hits = index.GetHitList();
  mark("query");
  if (request.distribution) {
    const int printed =
        PrintDistribution(index, request, range ? *range : catalog.Root(), hits, out, err);
    out.flush();
    mark("output");
    return printed;
  }
  if (request.tsv) {
    // A scope's results come category by category, like the whole collection's.
    const int printed =
        PrintTsv(index, request, query, scoping ? nullptr : range, rangeName, hits, catalog, out);
    out.flush();
    mark("output");
    return ReportDamage(index, printed, err);
  }
  HitWriter writer(out, request.json);
  const std::string keywordText = Utf16ToUtf8Replacing(keyword);
  uint64_t places = 0;
  if (range) {
    std::vector<uint32_t> resultDocuments = hits.hitDocuments;
    std::vector<uint32_t> resultCounts = hits.hitCounts;
    std::vector<SearchNodeTag> entries;
    places = static_cast<uint64_t>(
        BuildResultList(range, resultDocuments, resultCounts, entries, &catalog.PageLabels()));
    std::vector<uint32_t> records;
    records.reserve(entries.size());
    for (const SearchNodeTag& entry : entries)
      records.push_back(static_cast<uint32_t>(entry.recordIndex));
    mark("result list");
    const NameTable names(index, records);
    mark("names");
    const SpellingReport spellings = SearchSpellings(index, query, records);
    mark("spellings");
    writer.Begin(keywordText, entries.size(), places, query, spellings);
    for (size_t i = 0; i < entries.size(); ++i) writer.Add(entries[i], names[i]);
    writer.End(Utf16ToUtf8Replacing(
        ResultSummary(static_cast<int>(entries.size()), static_cast<int>(places))));
  } else {
    const size_t documents = hits.hitDocuments.size();
    for (size_t i = 0; i < documents && i < hits.hitCounts.size(); ++i) places += hits.hitCounts[i];
    // The hit list is in index order, the order the store's names are read
    // in best: each result is written as its name is read.
    const SpellingReport spellings = SearchSpellings(index, query, hits.hitDocuments);
    mark("spellings");
    writer.Begin(keywordText, documents, places, query, spellings);
    index.Store().VisitRecordNames(hits.hitDocuments, [&](size_t i, std::string_view name) {
      writer.Add(hits.hitDocuments[i], i < hits.hitCounts.size() ? hits.hitCounts[i] : 0, name);
    });
    writer.End(
        Utf16ToUtf8Replacing(ResultSummary(static_cast<int>(documents), static_cast<int>(places))));
  }
  out.flush();
  mark("output");
  return ReportDamage(index, exitOk, err);
}

int SearchOpenCollection(CIndex& index, const CCatalog& catalog, const SearchRequest& request,
                         std::ostream& out, std::ostream& err) {
  std::u16string keyword;
  int status = exitOk;
  if (!PrepareKeyword(request.keywords, keyword, status, err)) return status;
  return SearchOpenCollection(index, catalog, keyword, request, out, err);
}

void WriteCatalogJson(const CCatalog& catalog, std::ostream& out) {
  Json nodes = Json::array();
  for (const auto& child : catalog.Root().children) AddNode(*child, nodes);
  Json result;
  result["records"] = catalog.NextRecord() - 1;
  result["catalog"] = std::move(nodes);
  out << Dump(result) << '\n';
}

void WriteLibraryCatalogJson(const Library& library, std::ostream& out) {
  Json members = Json::array();
  for (size_t m = 0; m < library.MemberCount(); ++m) {
    const CCatalog& catalog = library.MemberCollection(m).Catalog();
    Json nodes = Json::array();
    for (const auto& child : catalog.Root().children) AddNode(*child, nodes);
    Json member;
    member["member"] = library.Member(m).folder;
    member["collection"] = library.Member(m).name;
    member["records"] = catalog.NextRecord() - 1;
    member["catalog"] = std::move(nodes);
    members.push_back(std::move(member));
  }
  Json result;
  result["members"] = std::move(members);
  out << Dump(result) << '\n';
}

int PrintCatalog(const std::filesystem::path& data, bool json, std::ostream& out,
                 std::ostream& err) {
  if (IsLibraryFolder(data)) {
    Library library;
    if (!library.Open(data)) {
      err << kProgram << DescribeLibraryError(data, library.Error()) << "\n";
      return exitData;
    }
    if (json) {
      WriteLibraryCatalogJson(library, out);
      return exitOk;
    }
    // Each member a top-level branch: its folder name and name, then its
    // own tree one level in.
    for (size_t m = 0; m < library.MemberCount(); ++m) {
      out << library.Member(m).folder << '\t' << library.Member(m).name << '\n';
      for (const auto& child : library.MemberCollection(m).Catalog().Root().children) {
        PrintNode(*child, 1, out);
      }
    }
    return exitOk;
  }
  CCatalog catalog;
  const std::filesystem::path file = data / kCatalogFileName;
  if (!catalog.Load(file)) {
    err << kProgram << "cannot read the catalog " << PathToUtf8(file) << "\n";
    return exitData;
  }
  if (json) {
    WriteCatalogJson(catalog, out);
  } else {
    for (const auto& child : catalog.Root().children) PrintNode(*child, 0, out);
  }
  return exitOk;
}
