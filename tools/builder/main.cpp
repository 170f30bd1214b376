// morvane-build: makes the data files of a collection.
//
//   morvane-build collection --source PAGES.jsonl --out DIR [--variants yitizi.txt]
//                            [--positions sections|specified]
//   morvane-build library --pages PAGES.jsonl [--pages PAGES.jsonl]... --out DIR
//                         [--variants yitizi.txt] [--max-records N]
//                         [--positions sections|specified]
//   morvane-build variants --out yitizi.txt [--unihan FILE] [--opencc DIR] [--kanjidic FILE]
//                          [--extra FILE]...
//   morvane-build import-poetry --corpus DIR --out PAGES.jsonl [--only BOOK]...
//   morvane-build import-kanripo --texts DIR [--texts DIR]... [--catalog FILE|DIR] --out PAGES.jsonl
//   morvane-build import-text --root DIR --out PAGES.jsonl
//   morvane-build format-version
//   morvane-build verify DIR
//
// The source format and the files made are written down in
// docs/source-format.md.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "collection.h"
#include "file/utf8path.h"
#include "kanripo.h"
#include "library.h"
#include "plaintext.h"
#include "index/buildstamp.h"
#include "poetry.h"
#include "textutil.h"
#include "variantbuild.h"

namespace fs = std::filesystem;

namespace {

// Prints the message to standard error with the tool's prefix and returns 1, the status for failed
// work. Callers return its value straight from main, so every failure path exits with 1.
int Fail(const std::string& message) {
  std::cerr << "morvane-build: error: " << message << "\n";
  return 1;
}

// Uses the steady clock, so changes to the wall clock during a run cannot skew the reported time.
// duration<double> turns the tick count into fractional seconds.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "%.*f" takes the precision from digits, so Fixed(1.2345, 2) gives "1.23". snprintf always stops
// within the 64-byte buffer.
std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Writes through a neighbouring ".part" file renamed into place at the end,
// so a failed run leaves no half-written output. The rename would put a
// plain file in the place of a device or pipe given as the output
// (/dev/null, which a run as root then replaced): only a new or regular file
// is written.
bool OutputIsWritable(const fs::path& target, std::string& error) {
  // Passing an error_code keeps status from throwing. A missing path, or one whose status cannot
  // be read, gives a status for which exists() is false. Such a path passes here, and a real
  // failure then shows when the part file is opened.
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  // fs::status follows symbolic links, so a link that leads to a regular file is accepted. A link
  // to a device is refused like the device itself.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    error = target.string() + " exists and is not a regular file; give a new or regular file";
    return false;
  }
  return true;
}

// Write order: construct it, check Stream(), write, then Commit. If main returns early at any
// step, the destructor removes the ".part" file and leaves the target as it was. The target is
// replaced only by the rename inside Commit.
class PartFile {
 public:
  // part_ is built from the member target_, not the moved-from parameter. This works only because
  // target_ is declared before part_ and so is initialised first; reordering the fields would copy
  // an unset path.
  explicit PartFile(fs::path target) : target_(std::move(target)), part_(target_) {
    // Appends to the whole name, not the extension: "out.jsonl" becomes "out.jsonl.part".
    part_ += ".part";
    // trunc makes a leftover part file from an interrupted earlier run start empty again, instead
    // of being appended to.
    out_.open(part_, std::ios::binary | std::ios::trunc);
  }
  ~PartFile() {
    // Once the rename has happened, part_ no longer exists, so only an uncommitted part file is
    // closed and removed. Errors during removal are ignored because a destructor cannot report
    // them.
    if (!committed_) {
      out_.close();
      std::error_code ec;
      fs::remove(part_, ec);
    }
  }
  std::ofstream& Stream() { return out_; }
  bool Commit(std::string& error) {
    // Closing flushes the buffered output. A failed earlier write or a failed flush leaves the
    // stream's fail state set, which the next check reads.
    out_.close();
    if (!out_) {
      error = "cannot write " + part_.string();
      return false;
    }
    std::error_code ec;
    // The error_code form reports failure instead of throwing. On failure committed_ stays false,
    // so the destructor still deletes the part file.
    fs::rename(part_, target_, ec);
    if (ec) {
      error = "cannot rename " + part_.string() + " to " + target_.string() + ": " + ec.message();
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  fs::path target_;
  fs::path part_;
  std::ofstream out_;
  bool committed_ = false;
};

// An existing file (wantFolder false) or folder, named in UTF-8. CLI11's
// ExistingFile and ExistingDirectory make the path from the narrow text,
// which Windows reads in the C runtime's code page: a non-ASCII name was not
// found there. The messages are CLI11's.
CLI::Validator ExistingUtf8(bool wantFolder) {
  // CLI11 treats an empty returned string as acceptance and any other string as the error message.
  // The second argument is the type name shown in --help.
  return CLI::Validator(
      [wantFolder](std::string& name) -> std::string {
        std::error_code ec;
        fs::file_status status;
        try {
          status = fs::status(PathFromUtf8(name), ec);
        } catch (const std::exception&) {  // not UTF-8 (Windows only)
          return "Not a UTF-8 file name: " + name;
        }
        // Any error while reading the status is reported as the path not existing.
        if (ec || !fs::exists(status)) {
          return std::string(wantFolder ? "Directory" : "File") + " does not exist: " + name;
        }
        // For example, a file given to --opencc, which wants a folder, is rejected with "Directory
        // is actually a file: " and the name.
        if (fs::is_directory(status) != wantFolder) {
          return std::string(wantFolder ? "Directory is actually a file: "
                                        : "File is actually a directory: ") +
                 name;
        }
        return {};
      },
      wantFolder ? "DIR" : "FILE");
}

// The importers' warnings, the first hundred of them, and how many more.
void PrintWarnings(const std::vector<std::string>& warnings) {
  // With 250 warnings, the first 100 are printed one per line, followed by "150 more warnings".
  constexpr size_t kShown = 100;
  for (size_t i = 0; i < warnings.size() && i < kShown; ++i) {
    std::cerr << "morvane-build: warning: " << warnings[i] << "\n";
  }
  if (warnings.size() > kShown) {
    std::cerr << "morvane-build: warning: " << WithThousands(warnings.size() - kShown)
              << " more warnings\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"morvane-build: makes the data files of a Morvane collection"};
  // Exactly one subcommand must be named. Since the branches below test each one in turn, only one
  // of them ever runs.
  app.require_subcommand(1);

  // Each subcommand binds its own variables: collection uses these, while library has libraryOut
  // and its own siblings. Options of one subcommand therefore never reach another.
  std::string source, outDir, variants;
  auto* collection = app.add_subcommand(
      "collection",
      "Builds a collection folder (document store, index sets, catalog, variant file, "
      "Back.gif) from a JSON Lines source");
  collection->add_option("--source", source, "source file, JSON Lines, one page per line")
      ->required()
      ->check(ExistingUtf8(false));
  collection->add_option("--out", outDir, "collection folder to write (created when missing)")
      ->required();
  collection->add_option("--variants", variants, "variant file to use (default: an empty one)")
      ->check(ExistingUtf8(false));
  // The value stays "sections" when --positions is not given. IsMember rejects anything other than
  // the two rule names at parse time.
  std::string positions = "sections";
  collection
      ->add_option("--positions", positions,
                   "positions rule: sections (default: punctuation takes no position, a phrase "
                   "never runs across a heading) or specified (every character with an index key "
                   "takes the next position, as other readers of the format count)")
      ->check(CLI::IsMember({"sections", "specified"}));

  std::vector<std::string> libraryPages;
  std::string libraryOut, libraryVariants, libraryPositions = "sections";
  // Starts at the largest allowed value. CLI::Range is inclusive at both ends, so --max-records 4
  // and kMaxCatalogRecords itself are both accepted.
  int maxRecords = kMaxCatalogRecords;
  auto* libraryCommand = app.add_subcommand(
      "library",
      "Builds a library folder of collections (library.txt and one folder per member) from "
      "sources too large for one collection: one member per category, a category that needs "
      "more catalog records than --max-records split between its books. The members are "
      "built one after another (docs/library.md).");
  libraryCommand
      ->add_option("--pages", libraryPages,
                   "source file, JSON Lines, one page per line (repeatable; read in order)")
      ->required()
      ->check(ExistingUtf8(false));
  libraryCommand->add_option("--out", libraryOut, "library folder to write (created when missing)")
      ->required();
  libraryCommand
      ->add_option("--variants", libraryVariants, "variant file of every member (default: empty)")
      ->check(ExistingUtf8(false));
  libraryCommand
      ->add_option("--max-records", maxRecords,
                   "catalog records a member holds at most (default and largest " +
                       std::to_string(kMaxCatalogRecords) + ")")
      ->check(CLI::Range(4, kMaxCatalogRecords));
  libraryCommand->add_option("--positions", libraryPositions, "positions rule, as for collection")
      ->check(CLI::IsMember({"sections", "specified"}));

  std::string unihan, opencc, kanjidic, variantsOut;
  std::vector<std::string> extra;
  // The help text names the three default install paths by concatenating the constants. The first
  // operand is made a std::string so that operator+ can join them.
  auto* variantsCommand = app.add_subcommand(
      "variants",
      "Makes the variant file \"yitizi.txt\" from the variant sources, layered: Unihan, "
      "OpenCC's character tables, KANJIDIC2's variant cross-references, your own tables. "
      "With none of --unihan, --opencc, --kanjidic named, every one installed is read "
      "(" +
          std::string(kDebianUnihan) + ", " + kDebianOpenCC + ", " + kDebianKanjidic +
          "); naming any reads exactly those named.\n\n"
          "Grouping: every pair of the sources joins its two characters, in either direction "
          "and transitively, because a search looks a character up in the first group that "
          "holds it and two characters fold both ways only in one group. A one-to-many "
          "mapping (发 -> 發 髮, 干 -> 乾 幹, 历 -> 歷 曆) therefore makes one group of all of "
          "them, and 發 then also finds 髮. docs/variants.md has the details, the --extra "
          "format and the licences.");
  variantsCommand->add_option("--unihan", unihan, "Unihan_Variants.txt or Unihan_Variants.txt.bz2")
      ->check(ExistingUtf8(false));
  variantsCommand
      ->add_option("--opencc", opencc,
                   "folder of OpenCC's character tables: NAME.ocd2, or NAME.txt as opencc_dict "
                   "-t text writes it")
      ->check(ExistingUtf8(true));
  variantsCommand->add_option("--kanjidic", kanjidic, "kanjidic2.xml or kanjidic2.xml.gz")
      ->check(ExistingUtf8(false));
  variantsCommand
      ->add_option("--extra", extra,
                   "your own table, UTF-8: one group a line, its characters as themselves or "
                   "U+XXXX, '#' starts a comment (repeatable)")
      ->check(ExistingUtf8(false));
  variantsCommand->add_option("--out", variantsOut, "variant file to write")->required();

  std::string corpus, importOut;
  std::vector<std::string> only;
  auto* importCommand = app.add_subcommand(
      "import-poetry", "Converts the npm package chinese-poetry into the source format");
  importCommand->add_option("--corpus", corpus, "the package's dist folder")
      ->required()
      ->check(ExistingUtf8(true));
  importCommand->add_option("--out", importOut, "source file to write")->required();
  importCommand->add_option("--only", only, "import only this book (repeatable)");

  std::vector<std::string> kanripoTexts;
  std::string kanripoCatalog, kanripoOut;
  auto* kanripoCommand = app.add_subcommand(
      "import-kanripo",
      "Converts texts of the Kanseki Repository (mandoku plain text) into the source format");
  kanripoCommand
      ->add_option("--texts", kanripoTexts,
                   "one text's folder (KR..._NNN.txt and Readme.org) or a folder of such folders "
                   "(repeatable)")
      ->required();
  kanripoCommand->add_option("--catalog", kanripoCatalog,
                             "the Kanripo catalogue's overview file (README.org of KR-Catalog), "
                             "or its folder");
  kanripoCommand->add_option("--out", kanripoOut, "source file to write")->required();

  std::string textRoot, textOut;
  auto* textCommand = app.add_subcommand(
      "import-text",
      "Converts a folder of plain text files (ROOT/category/book/volume.txt) into the source "
      "format");
  textCommand->add_option("--root", textRoot, "the folder of categories (or of books)")->required();
  textCommand->add_option("--out", textOut, "source file to write")->required();

  auto* formatCommand = app.add_subcommand(
      "format-version",
      "Prints the version of the collection format this builder writes (the number in a "
      "collection's morvane-build.txt)");

  std::string verifyDir;
  auto* verifyCommand = app.add_subcommand(
      "verify",
      "Reads every file of a collection and compares its size and checksum with the ones its "
      "morvane-build.txt records");
  verifyCommand->add_option("DIR", verifyDir, "the collection folder")
      ->required()
      ->check(ExistingUtf8(true));

  // Exit statuses: 0 done, 1 the work failed (the message names the cause;
  // an earlier output is left as it was), 2 the command line is wrong.
  try {
    // Parsing runs every validator given with check(), so the paths of checked options are known
    // to exist before any work starts.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // For the help requests, app.exit prints the help and returns 0.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Every other parse error, including an unknown option, a missing required option or a failed
    // check, exits with 2.
    std::cerr << "morvane-build: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }

  // format-version only prints a constant and returns before the timer starts.
  if (*formatCommand) {
    std::cout << kCollectionFormatVersion << "\n";
    return 0;
  }

  // The clock starts after parsing, so the reported seconds cover only the work itself.
  const auto start = std::chrono::steady_clock::now();
  std::string error;

  if (*verifyCommand) {
    // 0 every recorded file is as built; 1 damage found, or nothing to
    // compare with (no stamp, or one without checksums).
    std::vector<CollectionDamage> damage;
    // Fail is used only when the check could not run. Damage that was found is listed one entry
    // per line, and any entry at all makes the exit status 1.
    if (!VerifyCollection(PathFromUtf8(verifyDir), damage, error)) return Fail(error);
    for (const CollectionDamage& found : damage) {
      std::cerr << "morvane-build: damaged: " << DescribeDamage(found) << "\n";
    }
    if (!damage.empty()) return 1;
    std::cout << "verified " << verifyDir << ": every file is as built ("
              << Fixed(SecondsSince(start), 2) << " s)\n";
    return 0;
  }

  if (*collection) {
    CollectionFigures figures;
    // Any positions value other than "specified" maps to sections; parsing has already limited it
    // to the two names. An empty variants string is still passed through PathFromUtf8.
    if (!BuildCollection(
            PathFromUtf8(source), PathFromUtf8(outDir), PathFromUtf8(variants), figures, error,
            positions == "specified" ? PositionRule::specified : PositionRule::sections))
      return Fail(error);
    const double seconds = SecondsSince(start);
    std::cout << "built " << outDir << ": " << WithThousands(figures.pages) << " pages, "
              << WithThousands(figures.catalogRecords) << " catalog records, "
              << WithThousands(figures.textCharacters) << " text characters in "
              << Fixed(seconds, 2) << " s ("
              << WithThousands(
                     static_cast<uint64_t>(figures.textCharacters / std::max(seconds, 1e-6)))
              << " characters/s); index sets " << WithThousands(figures.indexBytes) << " bytes ("
              << Fixed(figures.textCharacters
                           ? double(figures.indexBytes) / double(figures.textCharacters)
                           : 0.0,
                       2)
              << " bytes per character), store " << WithThousands(figures.storeBytes) << " bytes\n";
    return 0;
  }

  if (*libraryCommand) {
    LibraryBuildOptions options;
    for (const std::string& file : libraryPages) options.sources.push_back(PathFromUtf8(file));
    options.out = PathFromUtf8(libraryOut);
    // When --variants is absent, options.variants stays an empty path, which LibraryBuildOptions
    // allows.
    if (!libraryVariants.empty()) options.variants = PathFromUtf8(libraryVariants);
    options.maxRecords = maxRecords;
    options.rule =
        libraryPositions == "specified" ? PositionRule::specified : PositionRule::sections;
    LibraryFigures figures;
    // Progress lines go to standard error, so standard output carries only the final summary line.
    const auto report = [](const std::string& line) {
      std::cerr << "morvane-build: " << line << "\n";
    };
    if (!BuildLibrary(options, figures, error, report)) return Fail(error);
    const double seconds = SecondsSince(start);
    std::cout << "built " << libraryOut << ": " << WithThousands(figures.members) << " members, "
              << WithThousands(figures.pages) << " pages, "
              << WithThousands(figures.catalogRecords) << " catalog records, "
              << WithThousands(figures.textCharacters) << " text characters in "
              << Fixed(seconds, 2) << " s\n";
    return 0;
  }

  if (*variantsCommand) {
    VariantBuildOptions options;
    if (!unihan.empty()) options.unihan = PathFromUtf8(unihan);
    if (!opencc.empty()) options.opencc = PathFromUtf8(opencc);
    if (!kanjidic.empty()) options.kanjidic = PathFromUtf8(kanjidic);
    for (const std::string& file : extra) options.extra.push_back(PathFromUtf8(file));
    options.out = PathFromUtf8(variantsOut);
    size_t groups = 0;
    // Unlike the library's progress, the variant builder's report lines go to standard output,
    // ahead of the summary.
    const auto report = [](const std::string& line) { std::cout << line << "\n"; };
    if (!BuildVariantFile(options, report, groups, error)) return Fail(error);
    std::cout << "wrote " << variantsOut << ": " << WithThousands(groups) << " variant groups\n";
    return 0;
  }

  if (*importCommand) {
    // The target is checked before the part file is opened. An import failure returns through
    // Fail, and the PartFile destructor then deletes the partial output.
    if (!OutputIsWritable(PathFromUtf8(importOut), error)) return Fail(error);
    PartFile out(PathFromUtf8(importOut));
    if (!out.Stream()) return Fail("cannot write " + importOut + ".part");
    ImportFigures figures;
    if (!ImportPoetry(PathFromUtf8(corpus), only, out.Stream(), figures, error)) return Fail(error);
    if (!out.Commit(error)) return Fail(error);
    const double seconds = SecondsSince(start);
    std::cout << "wrote " << importOut << ": " << WithThousands(figures.pages) << " pages, "
              << WithThousands(figures.volumes) << " volumes, " << WithThousands(figures.books)
              << " books, " << WithThousands(figures.characters) << " characters from "
              << WithThousands(figures.filesRead) << " files in " << Fixed(seconds, 2) << " s\n";
    return 0;
  }
  if (*textCommand) {
    if (!OutputIsWritable(PathFromUtf8(textOut), error)) return Fail(error);
    PartFile out(PathFromUtf8(textOut));
    if (!out.Stream()) return Fail("cannot write " + textOut + ".part");
    PlainTextFigures figures;
    std::vector<std::string> warnings;
    const bool done = ImportPlainText(PathFromUtf8(textRoot), out.Stream(), figures, warnings, error);
    // Warnings are printed before the result is checked, so they appear even when the import
    // fails.
    PrintWarnings(warnings);
    if (!done) return Fail(error);
    if (!out.Commit(error)) return Fail(error);
    const double seconds = SecondsSince(start);
    std::cout << "wrote " << textOut << ": " << WithThousands(figures.pages) << " pages, "
              << WithThousands(figures.volumes) << " volumes, " << WithThousands(figures.books)
              << " books, " << WithThousands(figures.characters) << " characters from "
              << WithThousands(figures.filesRead) << " files ("
              << WithThousands(figures.bytesRead) << " bytes, "
              << WithThousands(figures.filesConverted) << " converted to UTF-8) in "
              << Fixed(seconds, 2) << " s\n";
    return 0;
  }

  if (*kanripoCommand) {
    std::vector<fs::path> folders;
    for (const std::string& folder : kanripoTexts) folders.push_back(PathFromUtf8(folder));
    if (!OutputIsWritable(PathFromUtf8(kanripoOut), error)) return Fail(error);
    PartFile out(PathFromUtf8(kanripoOut));
    if (!out.Stream()) return Fail("cannot write " + kanripoOut + ".part");
    KanripoFigures figures;
    std::vector<std::string> warnings;
    const bool done =
        ImportKanripo(folders, kanripoCatalog.empty() ? fs::path() : PathFromUtf8(kanripoCatalog),
                      out.Stream(), figures, warnings, error);
    PrintWarnings(warnings);
    if (!done) return Fail(error);
    if (!out.Commit(error)) return Fail(error);
    const double seconds = SecondsSince(start);
    std::cout << "wrote " << kanripoOut << ": " << WithThousands(figures.pages) << " pages, "
              << WithThousands(figures.volumes) << " volumes, " << WithThousands(figures.books)
              << " books, " << WithThousands(figures.characters) << " characters from "
              << WithThousands(figures.filesRead) << " files ("
              << WithThousands(figures.bytesRead) << " bytes) in " << Fixed(seconds, 2) << " s\n";
    return 0;
  }
  // Each of the eight subcommand branches above returns before this line.
  return 0;
}
