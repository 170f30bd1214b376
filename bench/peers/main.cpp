// bench_peers: our engine against the peers a user could pick instead, on the
// demo collection and on an eight-fold replica of it.
//
//   bench_peers --builder B --searcher S --source PAGES.jsonl --variants yitizi.txt
//               --work DIR --out RESULT.md [--copies 8] [--runs 7] [--reuse]
//
// For each collection: builds it with morvane-build (wall time, peak memory),
// writes the page texts (one page a line) for the peers, builds SQLite FTS5
// (trigram) over them, then runs the query set through our engine in process
// (index opened once), through ripgrep over the text file (a whole process per
// run, as a user runs it) and through FTS5 in process, taking the median of
// the runs. Writes a Markdown report (scripts/bench puts it in bench/results).
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "child.h"
#include "corpus.h"
#include "fts.h"
#include "index/index.h"
#include "queryset.h"
#include "textutil.h"

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

// Filled by CLI11 in main. command is the argument vector joined by spaces, and commit is only
// echoed into the report header.
struct Options {
  std::string builder, searcher, source, variants, work, out, commit, command;
  int copies = 8;
  int runs = 7;
  bool reuse = false;
};

// Sorts a copy and takes the middle value, or the mean of the two middle ones. {3, 1, 2} gives 2
// and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5. An empty list gives 0, which the report shows as a
// zero time.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Milliseconds with about three significant digits.
std::string Ms(double seconds) {
  const double ms = seconds * 1000;
  // Decimals shrink as the value grows: 0.0004 s is 0.4 ms and prints as 0.400, 0.0123 s prints as
  // 12.3, and 0.25 s prints as 250.
  return Fixed(ms, ms < 1 ? 3 : ms < 10 ? 2 : ms < 100 ? 1 : 0);
}

// Slower over faster, with two, one or no decimals by size, so 0.5 s against 0.02 s gives 25.0×. A
// zero or negative divisor, such as a peer that never ran, yields a dash instead of a division.
std::string Ratio(double slower, double faster) {
  if (faster <= 0) return "—";
  const double r = slower / faster;
  return Fixed(r, r < 10 ? 2 : r < 100 ? 1 : 0) + "×";
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads /proc/cpuinfo, /proc/meminfo and uname, so it assumes Linux. A missing file leaves the
// model empty or the memory at 0.
std::string Machine() {
  std::string model;
  std::ifstream cpu("/proc/cpuinfo");
  for (std::string line; std::getline(cpu, line);) {
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the space after it, keeping only the model text.
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  long memKb = 0;
  std::ifstream mem("/proc/meminfo");
  for (std::string line; std::getline(mem, line);) {
    // MemTotal is in kB; dividing by 1048576 below turns it into GiB.
    if (line.rfind("MemTotal:", 0) == 0) memKb = std::stol(line.substr(9));
  }
  utsname u{};
  uname(&u);
  return std::to_string(std::thread::hardware_concurrency()) + " cores, " + model + ", " +
         Fixed(memKb / 1048576.0, 0) + " GiB RAM, " + u.sysname + " " + u.release;
}

std::string LoadAverage() {
  // The first three fields are the 1, 5 and 15 minute load averages.
  std::string text = ReadText("/proc/loadavg");
  std::istringstream s(text);
  std::string a, b, c;
  s >> a >> b >> c;
  return a + " " + b + " " + c;
}

uint64_t FileSize(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // A missing file counts as 0 bytes instead of throwing, so a set or database that was never
  // built adds nothing to the sizes.
  return ec ? 0 : size;
}

// A set's files with its character pairs beside it.
uint64_t IndexBytes(const fs::path& dir, int kind) {
  // Sums the header and postings files of the set and of its character pairs, all under the base
  // name Index.
  return FileSize(IndexHeaderPath(dir, u"Index", kind)) +
         FileSize(IndexPostingsPath(dir, u"Index", kind)) +
         FileSize(PairHeaderPath(dir, u"Index", kind)) +
         FileSize(PairPostingsPath(dir, u"Index", kind));
}

// Decimal megabytes with one decimal: 2 500 000 bytes prints as 2.5.
std::string Mb(uint64_t bytes) { return Fixed(bytes / 1e6, 1); }

// The members of the variant group of a character, for ripgrep's classes.
std::vector<std::string> GroupOf(const std::string& character, const void* context) {
  // The context is the CIndex that RipgrepCommand passes through TermRegex's untyped pointer.
  const CIndex& index = *static_cast<const CIndex*>(context);
  std::u16string text;
  if (!Utf8ToUtf16(character, text) || text.empty()) return {};
  char32_t c = text[0];
  // Rebuilds the code point from a surrogate pair: D840 DC00 gives ((0xD840 − 0xD800) << 10) +
  // 0x10000 + 0 = U+20000. A single unit already is the code point.
  if (text.size() == 2) c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
  const std::optional<uint32_t> key = index.FindVariantKey(c);
  // A missing key, one below variantKeyBase or one past the end of the variant table all mean no
  // group, so TermRegex keeps the character as it stands.
  if (!key || *key < variantKeyBase || *key - variantKeyBase >= index.Variants().size()) return {};
  std::vector<std::string> members;
  for (char32_t member : index.Variants()[*key - variantKeyBase]) {
    std::u16string unit;
    // Members above the BMP go back into a surrogate pair before UTF-8 conversion, the reverse of
    // the decoding above.
    if (member >= 0x10000) {
      unit.push_back(static_cast<char16_t>(0xD800 + ((member - 0x10000) >> 10)));
      unit.push_back(static_cast<char16_t>(0xDC00 + ((member - 0x10000) & 0x3FF)));
    } else {
      unit.push_back(static_cast<char16_t>(member));
    }
    members.push_back(ToUtf8(unit));
  }
  return members;
}

// The ripgrep command of a query over the text file: a count of matching
// lines (pages). "and" is a pipeline, one ripgrep per term.
std::vector<std::string> RipgrepCommand(const PeerQuery& query, const std::string& textFile,
                                        const CIndex& index) {
  // Terms that are only wildcards yield no regex and are dropped. If none is left, the command is
  // empty and RunQueries skips ripgrep for the query.
  std::vector<std::string> regexes;
  // -F stays only while variants are off and no term has a wildcard.
  bool literal = !query.variants;
  for (const std::string& term : KeywordTerms(query.keyword)) {
    const std::optional<std::string> regex =
        TermRegex(term, query.variants ? GroupOf : nullptr, &index);
    if (!regex) continue;
    if (HasWildcard(term)) literal = false;
    regexes.push_back(*regex);
  }
  if (regexes.empty()) return {};
  std::vector<std::string> rg = {"rg", "--no-config", "--no-filename"};
  if (literal) rg.push_back("-F");
  // For one term or an "or" query, a single ripgrep with one -e per pattern counts lines matching
  // any of them. -c prints that count, which RunQueries parses.
  if (regexes.size() == 1 || query.any) {
    rg.push_back("-c");
    for (const std::string& r : regexes) {
      rg.push_back("-e");
      rg.push_back(r);
    }
    rg.push_back("--");
    rg.push_back(textFile);
    return rg;
  }
  // For "and", each pipeline stage keeps the lines that match one more term, and only the last
  // stage counts them. Patterns and the path are single-quoted for the shell, so 明月 故鄉 becomes rg
  // … -e '明月' -- 'file' | rg … -c -e '故鄉'.
  std::string flags = literal ? " -F" : "";
  std::string pipeline =
      "rg --no-config" + flags + " -e '" + regexes[0] + "' -- '" + textFile + "'";
  for (size_t i = 1; i < regexes.size(); ++i) {
    pipeline += " | rg --no-config" + flags + (i + 1 == regexes.size() ? " -c" : "") + " -e '" +
                regexes[i] + "'";
  }
  return {"sh", "-c", pipeline};
}

// Times are medians in seconds. rg stays 0 when ripgrep was skipped. fts and the -1 counts stay at
// -1 when that peer was not asked; rgDocuments is also -1 when ripgrep failed.
struct QueryFigures {
  double ours = 0, rg = 0, fts = -1;
  int64_t oursDocuments = 0, oursPlaces = 0, rgDocuments = -1, ftsDocuments = -1;
};

// Prepare fills the paths, sizes and build figures, and RunQueries adds one QueryFigures per query
// in query-set order. RunTool and RunProcesses add the rows, and WriteReport reads all of it.
struct Collection {
  std::string name;
  int copies = 1;
  fs::path source, dir, text, db;
  double buildSeconds = 0, ftsSeconds = 0;
  long buildPeakKb = 0;
  int64_t ftsPeakBytes = 0;
  uint64_t characters = 0, textBytes = 0, pages = 0;
  std::vector<QueryFigures> queries;
  double searchPeakKb = 0;
  std::vector<std::string> outputRows;
  std::vector<std::string> processRows;  // every query as a whole process
  double processMedian = 0;              // median over the query set, ours
  double worstSqliteRatio = 0;           // smallest sqlite3 ÷ ours (0: none)
};

// With reuse set, each output that already exists is kept. Its build time then stays 0, which the
// report prints as reused.
bool Prepare(const Options& o, Collection& c, std::string& error) {
  fs::create_directories(o.work);
  // Only the replica gets its own JSON Lines source, made of copies of the original; the demo
  // builds straight from the given source.
  if (c.copies > 1) {
    c.source = fs::path(o.work) / (c.name + ".jsonl");
    if (!(o.reuse && fs::exists(c.source)) &&
        !WriteReplicaSource(o.source, c.copies, c.source, error)) {
      return false;
    }
  } else {
    c.source = o.source;
  }
  c.text = fs::path(o.work) / (c.name + ".txt");
  // The page text is written from the original source with the copy count, one page a line.
  if (!(o.reuse && fs::exists(c.text)) && !WritePageText(o.source, c.copies, c.text, error))
    return false;
  {
    const std::string text = ReadText(c.text);
    c.textBytes = text.size();
    for (unsigned char b : text) {
      // Characters are the bytes that are neither UTF-8 continuation bytes (10xxxxxx) nor
      // newlines, and pages are the newlines. So "之人\n" is 7 bytes, 2 characters and 1 page.
      if ((b & 0xC0) != 0x80 && b != '\n') ++c.characters;
      if (b == '\n') ++c.pages;
    }
  }

  c.dir = fs::path(o.work) / c.name;
  // When reusing, Index-idx.h stands for a finished build.
  if (!(o.reuse && fs::exists(c.dir / "Index-idx.h"))) {
    // Into a new folder, as FTS5 builds a new database: replacing the
    // previous run's collection would add its removal to our time.
    std::error_code ec;
    fs::remove_all(c.dir, ec);
    std::cerr << "building " << c.dir << " ...\n";
    // The child's wall time and peak memory become the build figures.
    const ChildRun run = RunChild({o.builder, "collection", "--source", c.source.string(),
                                   "--variants", o.variants, "--out", c.dir.string()},
                                  false, true);
    if (run.status != 0) {
      error = "morvane-build failed on " + c.source.string();
      return false;
    }
    c.buildSeconds = run.seconds;
    c.buildPeakKb = run.peakKilobytes;
  }

  c.db = fs::path(o.work) / (c.name + ".fts5.db");
  // A reused database leaves ftsSeconds and ftsPeakBytes at 0.
  if (o.reuse && fs::exists(c.db)) return true;
  std::cerr << "building " << c.db << " ...\n";
  FtsPeer fts;
  // The time covers the whole FtsPeer::Build, including reading the text file. The peak comes from
  // SQLite's allocator, not from the whole process.
  const auto start = std::chrono::steady_clock::now();
  if (!fts.Build(c.text, c.db, error)) return false;
  c.ftsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.ftsPeakBytes = fts.PeakBytes();
  return true;
}

bool RunQueries(const Options& o, Collection& c, const std::vector<PeerQuery>& queries,
                std::string& error) {
  CIndex index;
  // The hook is installed before OpenIndex so that a failed open leaves its reason in error. The
  // index serves every query and closes when this function returns, which frees its files before
  // RunTool runs.
  index.SetFailureHook([&](const std::string& reason) { error = "the index does not open (" + reason + ")"; });
  if (!index.OpenIndex(c.dir, u"Index", indexKindFull)) return false;
  FtsPeer fts;
  if (!fts.Open(c.db, error)) return false;

  for (const PeerQuery& q : queries) {
    std::cerr << c.name << ": " << q.keyword << "\n";
    QueryFigures f;
    std::u16string keyword;
    Utf8ToUtf16(q.keyword, keyword);
    std::vector<double> times;
    // Each timed run covers query building, the search and summing the per-document hit counts
    // into places. The counts of the last run are the ones kept.
    for (int r = 0; r < o.runs; ++r) {
      std::u16string text = keyword;
      const auto start = std::chrono::steady_clock::now();
      if (q.any) {
        index.Search(index.MakeQuery(text, q.variants), true);
      } else {
        index.Search(index.MakeQuery(text, q.variants), false);
      }
      const HitList& hits = index.GetHitList();
      int64_t places = 0;
      for (uint32_t count : hits.hitCounts) places += count;
      times.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      f.oursDocuments = hits.hitCount;
      f.oursPlaces = places;
    }
    f.ours = Median(times);

    times.clear();
    const std::vector<std::string> rg = RipgrepCommand(q, c.text.string(), index);
    // A slow pattern gets fewer runs: at least one, then as many as fit in
    // five seconds.
    double spent = 0;
    // With 7 runs of 2 s each, spent reaches 2, then 4, then 6 after the third run, so three runs
    // are timed. An empty command skips the loop and leaves rg at 0.
    for (int r = 0; r < o.runs && !rg.empty() && (r == 0 || spent < 5); ++r) {
      const ChildRun run = RunChild(rg);
      spent += run.seconds;
      times.push_back(run.seconds);
      // ripgrep exits 1 when nothing matches, which counts as 0; any other non-zero status makes
      // the count unknown (-1). For a pipeline, the status is that of the last stage.
      f.rgDocuments = run.status == 0 ? std::atoll(run.output.c_str()) : run.status == 1 ? 0 : -1;
    }
    f.rg = Median(times);

    // Queries that FtsExpression declines keep fts at -1 and show as dashes in the report.
    if (const std::optional<std::string> expression = FtsExpression(q)) {
      times.clear();
      for (int r = 0; r < o.runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        f.ftsDocuments = fts.CountDocuments(*expression, error);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A failed FTS5 query aborts the whole run with the message CountDocuments left in error.
        if (f.ftsDocuments < 0) return false;
      }
      f.fts = Median(times);
    }
    c.queries.push_back(f);
  }

  return true;
}

// The command-line tool as a whole process (our index closed: its files are
// locked while open): peak memory of a search, and the cost of printing the
// largest result (the most frequent character).
void RunTool(const Options& o, Collection& c, const std::vector<PeerQuery>& queries) {
  // The first query of the set is the most frequent single character, so it gives the largest
  // result list. queries and c.queries must not be empty.
  const std::string frequent = queries.front().keyword;
  // Plain and --json output are measured in turn. bytes keeps the output size of the last run.
  for (const bool json : {false, true}) {
    std::vector<double> times;
    size_t bytes = 0;
    for (int r = 0; r < o.runs; ++r) {
      std::vector<std::string> argv = {o.searcher, "--data", c.dir.string()};
      if (json) argv.push_back("--json");
      argv.push_back(frequent);
      const ChildRun run = RunChild(argv);
      times.push_back(run.seconds);
      bytes = run.output.size();
    }
    // The peak in a run of its own: time's start would count in the wall
    // times above.
    std::vector<std::string> argv = {o.searcher, "--data", c.dir.string()};
    if (json) argv.push_back("--json");
    argv.push_back(frequent);
    // searchPeakKb keeps the larger peak of the two output formats.
    c.searchPeakKb = std::max<double>(c.searchPeakKb, RunChild(argv, true, true).peakKilobytes);
    // The last column repeats the in-process time of the same query, so the cost of start-up and
    // printing can be read off.
    c.outputRows.push_back(std::string("| `morvane-search") + (json ? " --json" : "") + " " +
                           frequent + "` | " + Ms(Median(times)) + " | " + Mb(bytes) + " | " +
                           Ms(c.queries.front().ours) + " |");
  }
}

// Every query of the set through the command-line tool as a whole process
// (start, open, query, print the result list), and where FTS5 answers it the
// sqlite3 program as a whole process on the same count, the two run in turn
// so that a machine's drift falls on both alike.
void RunProcesses(const Options& o, Collection& c, const std::vector<PeerQuery>& queries) {
  std::vector<double> medians;
  for (const PeerQuery& q : queries) {
    // The tool's flags mirror the query: --or for any, --variants for variants, then each term as
    // its own argument.
    std::vector<std::string> ours = {o.searcher, "--data", c.dir.string()};
    if (q.any) ours.push_back("--or");
    if (q.variants) ours.push_back("--variants");
    for (const std::string& term : KeywordTerms(q.keyword)) ours.push_back(term);
    std::vector<std::string> sqlite;
    if (const std::optional<std::string> expression = FtsExpression(q)) {
      std::string quoted;
      // Single quotes are doubled to stay inside the SQL string literal, so a'b becomes a''b.
      for (char ch : *expression) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
      sqlite = {"sqlite3", "-readonly", c.db.string(),
                "SELECT count(*) FROM pages WHERE pages MATCH '" + quoted + "';"};
    }
    // One untimed run of each comes before timing, so neither program pays alone for a cold start.
    RunChild(ours);  // warm-up
    if (!sqlite.empty()) RunChild(sqlite);
    std::vector<double> oursTimes, sqliteTimes;
    // Ours and sqlite3 alternate within each run, so drift over time affects both.
    for (int r = 0; r < o.runs; ++r) {
      oursTimes.push_back(RunChild(ours).seconds);
      if (!sqlite.empty()) sqliteTimes.push_back(RunChild(sqlite).seconds);
    }
    const double mine = Median(oursTimes);
    medians.push_back(mine);
    std::string row =
        "| " + q.label + " | " + q.keyword + (q.any ? " (or)" : "") + " | " + Ms(mine) + " | ";
    if (sqlite.empty()) {
      row += "— | — |";
    } else {
      const double theirs = Median(sqliteTimes);
      row += Ms(theirs) + " | " + Ratio(theirs, mine) + " |";
      // A zero time of ours gives a ratio of 0 instead of a division by zero.
      const double ratio = mine > 0 ? theirs / mine : 0;
      // Keeps the smallest ratio: the query where sqlite3 comes closest to ours.
      if (c.worstSqliteRatio == 0 || ratio < c.worstSqliteRatio) c.worstSqliteRatio = ratio;
    }
    c.processRows.push_back(row);
  }
  // The median over the per-query medians of ours.
  c.processMedian = Median(medians);
}

void WriteReport(const Options& o, const std::vector<Collection>& collections,
                 const std::vector<PeerQuery>& queries, const std::string& loadBefore,
                 std::ostream& out) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  // gmtime keeps the stamp in UTC, as the format string says.
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  // Only the first line of ripgrep's version output goes into the header.
  const std::string rgVersion = RunChild({"rg", "--version"}).output;
  out << "# Peer benchmark: our engine, ripgrep and SQLite FTS5\n\n";
  out << "Date: " << date << "  \nMachine: " << Machine()
      << "  \nLoad average before / after: " << loadBefore << " / " << LoadAverage()
      << "  \nCommit: " << (o.commit.empty() ? "?" : o.commit) << "  \nCommand: `" << o.command
      << "`  \nPeers: " << rgVersion.substr(0, rgVersion.find('\n'))
      << " (whole process per run, over the page-text file); SQLite " << sqlite3_libversion()
      << " FTS5, trigram tokenizer (in process, database opened once).\n\n";
  out << "Every time is the median of " << o.runs
      << " runs (ripgrep: fewer when its runs pass 5 s together). Ours: `Search` on "
         "the full set, index opened once, documents and "
         "places counted from the hit list. ripgrep: `rg -c` counts matching lines (pages); an "
         "\"and\" is a pipeline of one `rg` per term. FTS5: `SELECT count(*) … MATCH`, only for "
         "terms of 3+ characters without wildcards or variants.\n\n";

  out << "## Build\n\n| Collection | Pages | Characters | Ours: build | Ours: peak memory | Ours: "
         "3 index "
         "sets with pairs | Ours: full set with pairs | FTS5: build | FTS5: peak (SQLite heap) | "
         "FTS5: database | Build "
         "rate, "
         "ours ÷ FTS5 |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const Collection& c : collections) {
    // The last column is FTS5's build time over ours, so a value above 1 means ours built faster.
    // It needs both to have been built in this run, not reused.
    out << "| " << c.name << " | " << c.pages << " | " << c.characters << " | "
        << (c.buildSeconds > 0 ? Fixed(c.buildSeconds, 2) + " s" : "reused") << " | "
        << (c.buildPeakKb > 0 ? Fixed(c.buildPeakKb / 1024.0, 0) + " MB" : "—") << " | "
        << Mb(IndexBytes(c.dir, 0) + IndexBytes(c.dir, 1) + IndexBytes(c.dir, 2)) << " MB | "
        << Mb(IndexBytes(c.dir, 0)) << " MB | "
        << (c.ftsSeconds > 0 ? Fixed(c.ftsSeconds, 2) + " s" : "reused") << " | "
        << Fixed(c.ftsPeakBytes / 1048576.0, 0) << " MB | " << Mb(FileSize(c.db)) << " MB | "
        << (c.buildSeconds > 0 && c.ftsSeconds > 0 ? Ratio(c.ftsSeconds, c.buildSeconds) : "—")
        << " |\n";
  }

  for (const Collection& c : collections) {
    out << "\n## Queries: " << c.name << " (" << c.characters << " characters, " << c.pages
        << " pages)\n\n";
    out << "| Query | Keyword | Ours ms | Documents | Places | ripgrep ms | rg ÷ ours | rg "
           "documents | "
           "FTS5 ms | FTS5 ÷ ours | FTS5 documents | Counts "
           "|\n|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    std::vector<double> rgRatios;
    // worstRg starts high so that the first measured ratio replaces it.
    double worstRg = 1e9;
    int ftsAnswered = 0, ftsFaster = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
      const PeerQuery& q = queries[i];
      const QueryFigures& f = c.queries[i];
      std::string agreement = "agree";
      // Counts agree only when ripgrep equals ours and FTS5, where it ran, does too. Otherwise the
      // query's stated reason for the difference is printed.
      if (f.rgDocuments != f.oursDocuments ||
          (f.ftsDocuments >= 0 && f.ftsDocuments != f.oursDocuments)) {
        agreement = "differ: " + q.difference;
      }
      // Ratios with a zero time on either side are left out of both the median and the minimum.
      if (f.rg > 0 && f.ours > 0) {
        rgRatios.push_back(f.rg / f.ours);
        worstRg = std::min(worstRg, f.rg / f.ours);
      }
      if (f.fts >= 0) {
        ++ftsAnswered;
        if (f.fts < f.ours) ++ftsFaster;
      }
      out << "| " << q.label << " | " << q.keyword << (q.any ? " (or)" : "") << " | " << Ms(f.ours)
          << " | " << f.oursDocuments << " | " << f.oursPlaces << " | " << Ms(f.rg) << " | "
          << Ratio(f.rg, f.ours) << " | " << f.rgDocuments << " | "
          << (f.fts >= 0 ? Ms(f.fts) : "—") << " | " << (f.fts >= 0 ? Ratio(f.fts, f.ours) : "—")
          << " | " << (f.ftsDocuments >= 0 ? std::to_string(f.ftsDocuments) : "—") << " | "
          << agreement << " |\n";
    }
    // Ratio(x, 1) only formats x with its × sign.
    out << "\nMedian ripgrep ÷ ours: " << Ratio(Median(rgRatios), 1)
        << "; smallest: " << Ratio(worstRg, 1) << ". FTS5 answers " << ftsAnswered
        << " queries and is faster than ours on " << ftsFaster << " of them.\n";
    out << "\nThe command-line tool as a whole process on the largest result (start-up, opening "
           "the "
           "index, the query and printing); peak memory of a search: "
        << Fixed(c.searchPeakKb / 1024.0, 0)
        << " MB.\n\n| Command | Wall ms | Output MB | Query alone ms "
           "|\n|---|---|---|---|\n";
    for (const std::string& row : c.outputRows) out << row << "\n";
    out << "\nEvery query through the command-line tool as a whole process (start-up, opening "
           "the collection, the query, printing the result list), and the `sqlite3` program as "
           "a whole process on the same FTS5 count, run in turn. Median of ours: "
        << Ms(c.processMedian) << " ms; smallest sqlite3 ÷ ours: "
        << (c.worstSqliteRatio > 0 ? Ratio(c.worstSqliteRatio, 1) : std::string("—"))
        << ".\n\n| Query | Keyword | morvane-search ms | sqlite3 ms | sqlite3 ÷ ours "
           "|\n|---|---|---|---|---|\n";
    for (const std::string& row : c.processRows) out << row << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Our engine against ripgrep and SQLite FTS5 on the demo and its replica",
               "bench_peers"};
  app.add_option("--builder", o.builder, "morvane-build")->required();
  app.add_option("--searcher", o.searcher, "morvane-search")->required();
  app.add_option("--source", o.source, "the demo source (JSON Lines)")->required();
  app.add_option("--variants", o.variants, "the variant file")->required();
  app.add_option("--work", o.work, "folder for collections, texts and databases")->required();
  app.add_option("--out", o.out, "Markdown report to write")->required();
  app.add_option("--copies", o.copies, "copies in the replica (default 8)")
      ->check(CLI::Range(1, 64));
  app.add_option("--runs", o.runs, "runs per query and peer (default 7)")
      ->check(CLI::Range(1, 1000));
  app.add_option("--commit", o.commit, "commit recorded in the report");
  app.add_flag("--reuse", o.reuse, "reuse collections and texts already in the work folder");
  CLI11_PARSE(app, argc, argv);
  // Rebuilds the command line for the report header.
  for (int i = 0; i < argc; ++i) o.command += (i ? " " : "") + std::string(argv[i]);

  // Load is sampled before any work, so the report can set it beside the load at the end.
  const std::string loadBefore = LoadAverage();
  const std::vector<PeerQuery> queries = PeerQuerySet();
  // Two collections: the demo at one copy and the replica at --copies.
  std::vector<Collection> collections(2);
  collections[0].name = "demo";
  collections[1].name = "replica-x" + std::to_string(o.copies);
  collections[1].copies = o.copies;
  std::string error;
  for (Collection& c : collections) {
    // A failure while preparing or querying stops the benchmark with its message. RunTool and
    // RunProcesses come only after RunQueries has closed the index.
    if (!Prepare(o, c, error) || !RunQueries(o, c, queries, error)) {
      std::cerr << "bench_peers: " << error << "\n";
      return 1;
    }
    RunTool(o, c, queries);
    RunProcesses(o, c, queries);
  }
  std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
  WriteReport(o, collections, queries, loadBefore, out);
  out.close();
  // The stream is checked after close, so a failed write or flush is reported too.
  if (!out) {
    std::cerr << "bench_peers: cannot write " << o.out << "\n";
    return 1;
  }
  // On success the written report is also echoed to standard output.
  std::cout << ReadText(o.out);
  return 0;
}
