// morvane-search: searches a collection folder from the command line, the way
// the reader's search panel does, and prints the hit list, a composed hit
// page or the catalog tree.
#include <iostream>
#include <map>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "file/utf8path.h"
#include "search.h"
#include "stepclock.h"

namespace {

constexpr char kFooter[] = R"(Keyword:
  The KEYWORD words are joined with one space; U+3000 (ideographic space)
  counts as a space too. Spaces separate terms. A term is a phrase of Chinese
  characters or kana and may hold '?' (any one character) and '*' (0 to 300
  characters). Characters without an index key are ignored, and so is
  punctuation in a collection whose morvane-build.txt says "positions
  sections" (a term of punctuation only is then rejected).
  A keyword holding other characters below U+0100 (Latin letters, digits,
  ASCII punctuation) is rejected.

Targets (the reader's search-target buttons):
  full   main text and annotations ("全文", the set "Index-idx.*")
  main   main text only ("正文", "Index_content-idx.*")
  notes  annotations only ("注釈", "Index_desc-idx.*")

Output:
  One line per document in collection order (the reader's list order):
  recordIndex, hits, record name (with --range also category, book,
  volume and page number), separated by tabs, then the summary line.
  --json prints one object instead:
    {"keyword": ..., "documents": N, "places": M,
     "spellings": [{"term": t, "spelling": ..., "documents": n, "hits": h}, ...],
     "results": [{"recordIndex": i, "name": ..., "hits": h}, ...]}
  "spellings" lists, after a search with --variants, every variant form of
  each term (t counts the terms from 0) with the results that hold that form
  itself (n pages, h matches); it is empty without --variants. The plain
  output prints them in one line before the summary ("異体字：…").
  with --range each result adds "category", "bookTitle", "volumeName" and
  "pageNumber" (and "pageLabel", the page's own name, where the collection
  has one), and documents and places count inside the range.
  --tsv prints the result list as the reader exports it: a line recording
  the search (keyword, mode, variants, target, range; "全体" without
  --range), the column names, then one line per result in the range, in
  collection order (the reader's list order):
  category, book, volume, page, hits, and the context of the first hit
  (about 12 characters a side, the hit in 【】). Needs the catalog.
  --compose writes the composed page of the record to stdout (UTF-8 HTML)
  and "anchors: N" to stderr.
  --catalog prints the catalog tree: catalog record index, name, docID,
  docNo and curFileName per node, indented by level (--json: nested objects).

Exit status:
  0 success (also when nothing is found), 1 keyword rejected or empty,
  2 usage error, 3 the data cannot be opened (message and reason on stderr).)";

}  // namespace

int main(int argc, char** argv) {
  StepClock steps;
  CLI::App app{"Searches a Morvane collection the way the reader does.", "morvane-search"};
  app.footer(kFooter);

  SearchRequest request;
  std::string target = "full";
  bool catalog = false;
  int64_t compose = 0, range = 0;
  // The folder arrives as UTF-8 and is converted as such (see utf8path.h).
  app.add_option_function<std::string>(
         "--data", [&request](const std::string& folder) { request.data = PathFromUtf8(folder); },
         "collection folder (Index-fl.*, Index*-idx.*, Index*-pair.* when present, yitizi.txt, "
         "qel.dir)")
      ->required()
      ->type_name("DIR");
  app.add_flag("--or", request.any, "a document must hold at least one term (default: every term)");
  app.add_flag("--variants", request.variants,
               "search a character's variant forms too (groups of yitizi.txt)");
  app.add_option("--target", target, "index set and page scope: full, main or notes (default full)")
      ->check(CLI::IsMember({"full", "main", "notes"}))
      ->type_name("TARGET");
  auto* jsonOption = app.add_flag("--json", request.json, "print the result as one JSON object");
  auto* tsvOption = app.add_flag(
      "--tsv", request.tsv,
      "print the results as tab-separated columns: category, book, volume, page, hits, context");
  auto* composeOption =
      app.add_option("--compose", compose, "write the composed hit page of this recordIndex")
          ->type_name("RECORD");
  auto* rangeOption =
      app.add_option("--range", range, "search only inside this catalog record (1-based index)")
          ->type_name("RECORD");
  auto* catalogOption = app.add_flag("--catalog", catalog, "print the catalog tree and exit");
  bool timing = false;
  app.add_flag("--timing", timing,
               "print the time of each step (start-up, index open, query, output) to stderr");
  auto* keywordOption = app.add_option("KEYWORD", request.keywords,
                                       "the keyword (several words are joined with a space)");

  composeOption->excludes(rangeOption);
  tsvOption->excludes(jsonOption)->excludes(composeOption);
  catalogOption->excludes(composeOption)
      ->excludes(rangeOption)
      ->excludes(keywordOption)
      ->excludes(tsvOption);

  try {
    app.parse(argc, argv);
    if (!catalog && request.keywords.empty()) throw CLI::RequiredError("KEYWORD");
    if (composeOption->count() > 0 && request.json) {
      throw CLI::ValidationError("--compose writes a page; it takes no --json");
    }
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return exitOk;
  } catch (const CLI::ParseError& error) {
    std::cerr << "morvane-search: " << error.what() << "\nRun with --help for more information.\n";
    return exitUsage;
  }

  if (timing) {
    steps.Enable();
    steps.Mark("arguments");
    request.steps = &steps;
  }
  if (catalog) return PrintCatalog(request.data, request.json, std::cout, std::cerr);

  static const std::map<std::string, std::pair<int, int>> kTargets = {
      {"full", {0, 0}}, {"notes", {1, 2}}, {"main", {2, 1}}};
  request.indexKind = kTargets.at(target).first;
  request.scopeMode = kTargets.at(target).second;
  if (composeOption->count() > 0) request.compose = compose;
  if (rangeOption->count() > 0) request.range = range;
  return RunSearch(request, std::cout, std::cerr);
}
