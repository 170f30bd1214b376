// morvane-search: searches a collection folder from the command line, the way
// the reader's search panel does, and prints the hit list, a composed hit
// page or the catalog tree.
#include <charconv>
#include <iostream>
#include <map>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "collection/library.h"
#include "file/utf8path.h"
#include "index/indexformat.h"
#include "index/query.h"
#include "search.h"
#include "stepclock.h"

namespace {

// CLI11 prints this text below the option list on --help. The formats, scopes and exit statuses it
// describes are produced by the search code, so a change on either side needs the other kept in
// step.
constexpr char kFooter[] = R"(Keyword:
  The KEYWORD words are joined with one space; U+3000 (ideographic space)
  counts as a space too. Spaces separate terms. A term is a phrase of Chinese
  characters or kana and may hold '?' (any one character) and '*' (0 to 300
  characters). Characters without an index key are ignored, and so is
  punctuation in a collection whose morvane-build.txt says "positions
  sections" (a term of punctuation only is then rejected).
  A keyword holding other characters below U+0100 (Latin letters, digits,
  ASCII punctuation) is rejected.

Sharper questions:
  --not WORDS          pages holding a match of any of these words are dropped
                       (the counts of the pages left do not change).
  --not-part-of PHRASES  a hit that lies inside one of these longer phrases is
                       not counted: 舍利 --not-part-of 舍利弗 counts 舍利 but
                       not the 舍利 of 舍利弗. Terms and phrases with '*' are
                       left out of this test.
  --near N             proximity, the third method beside "and" and "or": a
                       hit counts when every other term has a hit with at most
                       N indexed characters between the two, in either order
                       (0 to 300; the reader's default is 10). A page needs one
                       counted hit. Not with --or.
  The words of --not and --not-part-of follow the keyword's rules; give an
  option again for more words. --compose marks exactly the hits counted.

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
  --range given more than once searches those branches together (a saved
  scope of the reader: "--range 3 --range 7"); the results are named as in
  the whole collection, and pages under two of the branches count once.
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
  --distribution prints the hits per branch of the catalog (at or below
  --range) as tab-separated lines: a line of column names, then one line per
  category (level 1), book (2) and volume (3) with hits, in catalog order:
  level, name, pages, places, characters (the branch's indexed characters in
  the target's scope, counted from its stored pages), rate (places per
  10,000 characters, two decimals). Needs the catalog.
  --catalog prints the catalog tree: catalog record index, name, docID,
  docNo and curFileName per node, indented by level (--json: nested objects).

Libraries:
  --data may name a library folder: a file library.txt listing its member
  collections, one sub-folder each (docs/library.md). All members are
  searched as one: results in library order (member after member, each in
  its collection order), one summary over all of them. Each result names its
  member: the plain lines begin with the member's folder name and a tab, then
  the columns of a --range search (recordIndex, hits, name, category, book,
  volume, page number); JSON results begin with "member" (the folder name)
  and "collection" (the member's name) before the fields of a --range
  search; --tsv adds a first column "collection" (the member's name).
  --range MEMBER searches one member, --range MEMBER/RECORD one catalog
  record of it (MEMBER is the folder name, RECORD its catalog record index);
  --compose MEMBER/RECORD composes the page of recordIndex RECORD of a
  member. --distribution lists each member with hits as level 1, its
  categories, books and volumes as levels 2 to 4. --catalog prints each
  member (folder name, tab, name) with its tree one level in (--json:
  {"members": [{"member", "collection", "records", "catalog"}]}). A library
  takes one --range.

Exit status:
  0 success (also when nothing is found), 1 keyword rejected or empty,
  2 usage error, 3 the data cannot be opened (message and reason on stderr).)";

}  // namespace

// Parses and cross-checks the options, and turns the --range and --compose texts into record
// numbers or library addresses. It then hands the request to RunSearch or PrintCatalog and returns
// their status as the exit status.
int main(int argc, char** argv) {
  // Created before parsing so that the first mark, "arguments", covers start-up and parsing. It is
  // enabled and handed to the request only when --timing is given.
  StepClock steps;
  CLI::App app{"Searches a Morvane collection the way the reader does.", "morvane-search"};
  app.footer(kFooter);

  // CLI11 writes the bound options straight into request. target, catalog, compose and ranges are
  // held apart because they need conversion or checks after parsing.
  SearchRequest request;
  std::string target = "full";
  bool catalog = false;
  std::string compose;
  // The raw --range texts. In a plain collection each must be a number, and in a library it is a
  // MEMBER or MEMBER/RECORD address, which is only known once the folder has been inspected.
  std::vector<std::string> ranges;
  // The folder arrives as UTF-8 and is converted as such (see utf8path.h).
  app.add_option_function<std::string>(
         "--data", [&request](const std::string& folder) { request.data = PathFromUtf8(folder); },
         "collection folder (Index-fl.*, Index*-idx.*, Index*-pair.* when present, yitizi.txt, "
         "qel.dir), or a library folder of collections (library.txt)")
      ->required()
      ->type_name("DIR");
  // Sets request.any. --near excludes it below, since proximity is a method of its own.
  app.add_flag("--or", request.any, "a document must hold at least one term (default: every term)");
  app.add_flag("--variants", request.variants,
               "search a character's variant forms too (groups of yitizi.txt)");
  // IsMember rejects any other word during parsing, which ends with the usage status.
  app.add_option("--target", target, "index set and page scope: full, main or notes (default full)")
      ->check(CLI::IsMember({"full", "main", "notes"}))
      ->type_name("TARGET");
  // The option pointers are kept for the excludes rules below and for the count() checks after
  // parsing.
  auto* jsonOption = app.add_flag("--json", request.json, "print the result as one JSON object");
  auto* tsvOption = app.add_flag(
      "--tsv", request.tsv,
      "print the results as tab-separated columns: category, book, volume, page, hits, context");
  // Kept as text because a plain collection needs a record number here and a library a
  // MEMBER/RECORD address.
  auto* composeOption =
      app.add_option(
             "--compose", compose,
             "write the composed hit page of this recordIndex (in a library: MEMBER/RECORD)")
          ->type_name("RECORD");
  // expected(1) with TakeAll and allow_extra_args(false) makes each --range take exactly one value
  // while repeats accumulate. "--range 3 --range 7" gives {"3", "7"}, but in "--range 3 7" the 7
  // becomes a keyword word.
  auto* rangeOption =
      app.add_option("--range", ranges,
                     "search only inside this catalog record (1-based index); give it again to "
                     "search several branches together (in a library: MEMBER or MEMBER/RECORD)")
          ->type_name("RECORD")
          ->expected(1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->allow_extra_args(false);
  auto* catalogOption = app.add_flag("--catalog", catalog, "print the catalog tree and exit");
  // Uses the same one-value, repeatable shape as --range, so the refinement words never swallow
  // the positional keyword.
  auto* notOption = app.add_option("--not", request.excluded,
                                   "drop pages holding a match of this word (repeatable)")
                        ->type_name("WORD")
                        ->expected(1)
                        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                        ->allow_extra_args(false);
  auto* partOfOption = app.add_option("--not-part-of", request.notPartOf,
                                      "do not count a hit inside this longer phrase (repeatable)")
                           ->type_name("PHRASE")
                           ->expected(1)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                           ->allow_extra_args(false);
  // Stays 0 unless --near is given. Whether it was given is read from nearOption->count(), so an
  // explicit "--near 0" still sets a distance.
  int64_t near = 0;
  // The range is checked inclusively at parse time, so the value cast to uint32_t later is never
  // negative.
  auto* nearOption =
      app.add_option("--near", near, "proximity: at most N characters between every term's hits")
          ->check(CLI::Range(int64_t{0}, int64_t{kMaxNear}))
          ->type_name("N");
  auto* distributionOption = app.add_flag(
      "--distribution", request.distribution,
      "print the hits per category, book and volume as tab-separated lines (with the rate)");
  // Off by default, so the step clock is never handed to the request.
  bool timing = false;
  app.add_flag("--timing", timing,
               "print the time of each step (start-up, index open, query, output) to stderr");
  // Positional and not required because --catalog takes no keyword. A missing keyword is caught by
  // hand after parsing.
  auto* keywordOption = app.add_option("KEYWORD", request.keywords,
                                       "the keyword (several words are joined with a space)");

  // A composed page shows one record, so limiting the search to a branch has no meaning with it.
  composeOption->excludes(rangeOption);
  // --distribution prints its own tab-separated table, so it takes no other output form.
  distributionOption->excludes(jsonOption)->excludes(tsvOption)->excludes(composeOption);
  // Listing the catalog runs no query, so the query refinements and the distribution are refused
  // with it.
  catalogOption->excludes(notOption)
      ->excludes(partOfOption)
      ->excludes(nearOption)
      ->excludes(distributionOption);
  // Proximity replaces "and" and "or" rather than refining them.
  nearOption->excludes(app.get_option("--or"));
  tsvOption->excludes(jsonOption)->excludes(composeOption);
  // --catalog returns before any keyword or range is read, so these options would otherwise be
  // silently ignored.
  catalogOption->excludes(composeOption)
      ->excludes(rangeOption)
      ->excludes(keywordOption)
      ->excludes(tsvOption);

  try {
    app.parse(argc, argv);
    // Thrown inside the try so that a missing keyword is reported like CLI11's own errors, with
    // the usage status.
    if (!catalog && request.keywords.empty()) throw CLI::RequiredError("KEYWORD");
    // --compose writes raw HTML to stdout, which cannot sit inside a JSON object, so this pairing
    // is a usage error.
    if (composeOption->count() > 0 && request.json) {
      throw CLI::ValidationError("--compose writes a page; it takes no --json");
    }
  } catch (const CLI::CallForHelp&) {
    // --help prints the options and the footer and counts as success, not as a usage error.
    std::cout << app.help();
    return exitOk;
  } catch (const CLI::ParseError& error) {
    // Every other parse error lands here, including the two thrown above.
    std::cerr << "morvane-search: " << error.what() << "\nRun with --help for more information.\n";
    return exitUsage;
  }

  // The clock lives on main's stack and outlives RunSearch, so the pointer stored in request stays
  // valid for the whole search.
  if (timing) {
    steps.Enable();
    steps.Mark("arguments");
    request.steps = &steps;
  }
  // The catalog listing opens the folder itself and skips keyword and target handling entirely.
  if (catalog) return PrintCatalog(request.data, request.json, std::cout, std::cerr);

  // A name TargetNamed does not map falls back to the full-text target.
  const SearchTarget chosen = TargetNamed(target).value_or(SearchTarget::fullText);
  // One choice sets both the index set that is opened and the page scope used for contexts and
  // counts.
  request.indexKind = IndexKindOf(chosen);
  request.scopeMode = ScopeModeOf(chosen);
  // The folder kind decides how the range and compose texts are read.
  if (IsLibraryFolder(request.data)) {
    // Several --range options are refused here for a library, although a plain collection accepts
    // them.
    if (ranges.size() > 1) {
      std::cerr << "morvane-search: --range: a library search takes one range (MEMBER or "
                   "MEMBER/RECORD)\n";
      return exitUsage;
    }
    // Library addresses pass through unparsed; the library search resolves MEMBER and RECORD.
    if (composeOption->count() > 0) request.libraryCompose = compose;
    if (!ranges.empty()) request.libraryRange = ranges.front();
  } else {
    // A plain collection's ranges and pages are record numbers.
    const auto number = [](const char* option, const std::string& text, int64_t& value) {
      // from_chars reads a signed decimal with no leading '+' or spaces; for "12a" it stops at
      // 'a'.
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The text must be non-empty, free of parse and overflow errors, and consumed to its end.
      // "3" is accepted; "3/7", "+3" and "" are rejected.
      if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return true;
      // The hint names the library form because a slash address is the likeliest non-number here.
      std::cerr << "morvane-search: " << option << ": \"" << text
                << "\" is not a number (MEMBER/RECORD addresses a member of a library folder)\n";
      return false;
    };
    std::vector<int64_t> records;
    for (const std::string& text : ranges) {
      // emplace_back makes the slot that number writes into. A failure returns at once, so the
      // half-filled vector is never used.
      if (!number("--range", text, records.emplace_back())) return exitUsage;
    }
    if (composeOption->count() > 0) {
      // emplace() engages the optional before the number is written. On failure main returns, so
      // the unset value is never searched.
      if (!number("--compose", compose, request.compose.emplace())) return exitUsage;
    }
    // One record becomes request.range. Several become request.scope, which the search joins into
    // one union of branches whose results are named as in the whole collection.
    if (records.size() == 1) request.range = records.front();
    if (records.size() > 1) request.scope = records;
  }
  // Left unset without the option, which means no proximity; 0 is a valid distance of its own.
  if (nearOption->count() > 0) request.near = near;
  // RunSearch's status becomes the process exit status unchanged.
  return RunSearch(request, std::cout, std::cerr);
}
