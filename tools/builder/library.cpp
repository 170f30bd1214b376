#include "library.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "collection.h"
#include "collection/collectionwriter.h"
#include "collection/library.h"
#include "collection/replace.h"
#include "file/utf8path.h"
#include "index/buildstamp.h"
#include "source.h"
#include "textutil.h"

namespace fs = std::filesystem;

namespace {

// One book of the sources as the first pass finds it.
struct BookSpan {
  size_t source = 0;    // index into the sources
  size_t category = 0;  // the category's number over all sources
  std::string categoryName;
  std::string name;
  int64_t firstLine = 0;  // the line after the previous book's last page
  uint64_t offset = 0;    // the byte that line starts at
  uint64_t records = 1;   // the book's catalog records: itself and its volumes
};

struct MemberPlan {
  std::string name;
  size_t source = 0;
  size_t firstBook = 0, endBook = 0;
};

std::string Where(const fs::path& source, int64_t line) {
  return PathToUtf8(source) + ": line " + std::to_string(line);
}

// The first pass: reads every source through (so that every error of the
// format is found before anything is built) and lists its books.
bool ListBooks(const LibraryBuildOptions& options, std::vector<BookSpan>& books,
               std::vector<uint64_t>& sourceBytes, std::string& error) {
  size_t categories = 0;
  for (size_t s = 0; s < options.sources.size(); ++s) {
    const fs::path& file = options.sources[s];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = "cannot open " + PathToUtf8(file);
      return false;
    }
    SourceReader reader(in);
    PlacedPage placed;
    uint64_t before = 0;
    int64_t linesBefore = 0;
    bool any = false;
    while (reader.Next(placed, error)) {
      any = true;
      if (placed.newCategory) ++categories;
      if (placed.newBook) {
        BookSpan book;
        book.source = s;
        book.category = categories;
        book.categoryName = placed.category;
        book.name = placed.book;
        book.firstLine = linesBefore + 1;
        book.offset = before;
        books.push_back(std::move(book));
      }
      if (placed.newVolume) ++books.back().records;
      before = reader.BytesRead();
      linesBefore = reader.LinesRead();
    }
    if (!error.empty()) {
      error = PathToUtf8(file) + ": " + error;
      return false;
    }
    if (!any) {
      error = PathToUtf8(file) + ": the source holds no pages";
      return false;
    }
    sourceBytes.push_back(reader.BytesRead());
  }
  return true;
}

// One member per category; a category too large for one is split between its
// books.
bool PlanMembers(const LibraryBuildOptions& options, const std::vector<BookSpan>& books,
                 std::vector<MemberPlan>& members, std::string& error) {
  const auto limit = static_cast<uint64_t>(options.maxRecords);
  size_t b = 0;
  while (b < books.size()) {
    size_t end = b;
    uint64_t records = 1;  // the category's own record
    while (end < books.size() && books[end].category == books[b].category) {
      records += books[end].records;
      ++end;
    }
    if (records <= limit) {
      members.push_back({books[b].categoryName, books[b].source, b, end});
      b = end;
      continue;
    }
    // Split: consecutive books while they fit beside the category's record.
    size_t part = 0;
    size_t first = b;
    uint64_t filled = 1;
    for (size_t k = b; k < end; ++k) {
      if (1 + books[k].records > limit) {
        error = Where(options.sources[books[k].source], books[k].firstLine) + ": the book " +
                books[k].name + " of " + books[k].categoryName + " needs " +
                WithThousands(1 + books[k].records) +
                " catalog records with its category; a collection holds at most " +
                WithThousands(limit) + ", and a book is not split";
        return false;
      }
      if (filled + books[k].records > limit) {
        members.push_back(
            {books[b].categoryName + " " + std::to_string(++part), books[b].source, first, k});
        first = k;
        filled = 1;
      }
      filled += books[k].records;
    }
    members.push_back(
        {books[b].categoryName + " " + std::to_string(++part), books[b].source, first, end});
    b = end;
  }
  return true;
}

// Whether the output folder may be replaced by a library: missing, empty, a
// collection, or a library whose entries are its own.
bool LibraryReplaceable(const fs::path& target, std::string& error) {
  if (!IsLibraryFolder(target)) return CheckReplaceable(target, error);
  std::string text;
  {
    std::ifstream in(target / kLibraryFileName, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<LibraryMember> members;
  LibraryError parsed;
  ParseLibraryText(text, members, parsed);
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(target, ec)) {
    const std::string name = PathToUtf8(entry.path().filename());
    bool own = name == kLibraryFileName || name == kBuildStampName;
    for (const LibraryMember& member : members) own = own || name == member.folder;
    if (!own) {
      error = PathToUtf8(target) + " holds " + name +
              ", which is not part of the library; the build replaces the whole folder, so give "
              "a new or empty folder, or a library folder";
      return false;
    }
  }
  if (ec) {
    error = "cannot list " + PathToUtf8(target) + ": " + ec.message();
    return false;
  }
  return true;
}

// Removes the staging folder unless the build finished.
class StagingGuard {
 public:
  explicit StagingGuard(fs::path staging) : staging_(std::move(staging)) {}
  ~StagingGuard() {
    std::error_code ec;
    if (!done_) fs::remove_all(staging_, ec);
  }
  void Done() { done_ = true; }

 private:
  fs::path staging_;
  bool done_ = false;
};

}  // namespace

std::string MemberFolderName(size_t member, size_t members) {
  std::string number = std::to_string(member + 1);
  const size_t width = std::max<size_t>(3, std::to_string(members).size());
  return std::string(width > number.size() ? width - number.size() : 0, '0') + number;
}

bool BuildLibrary(const LibraryBuildOptions& options, LibraryFigures& figures, std::string& error,
                  const std::function<void(const std::string&)>& progress) {
  figures = {};
  const auto tell = [&](const std::string& line) {
    if (progress) progress(line);
  };
  if (options.sources.empty()) {
    error = "no source given";
    return false;
  }
  if (options.maxRecords < 4 || options.maxRecords > kMaxCatalogRecords) {
    // A category, a book and a volume make three records: a member must
    // hold at least one more to be worth the name of a split.
    error = "--max-records must lie between 4 and " + std::to_string(kMaxCatalogRecords);
    return false;
  }
  tell("reading the sources");
  std::vector<BookSpan> books;
  std::vector<uint64_t> sourceBytes;
  if (!ListBooks(options, books, sourceBytes, error)) return false;
  std::vector<MemberPlan> plan;
  if (!PlanMembers(options, books, plan, error)) return false;

  fs::path target = fs::absolute(options.out).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  if (!RecoverTarget(target, error) || !LibraryReplaceable(target, error)) return false;
  std::error_code ec;
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  const fs::path staging = StagingFolder(target);
  fs::remove_all(staging, ec);
  fs::create_directory(staging, ec);
  if (ec) {
    error = "cannot create " + PathToUtf8(staging) + ": " + ec.message();
    return false;
  }
  StagingGuard guard(staging);

  std::vector<LibraryMember> members;
  for (size_t m = 0; m < plan.size(); ++m) {
    const MemberPlan& member = plan[m];
    const BookSpan& first = books[member.firstBook];
    const bool last =
        member.endBook == books.size() || books[member.endBook].source != member.source;
    SourceSlice slice;
    slice.offset = first.offset;
    slice.firstLine = first.firstLine;
    slice.byteCount =
        (last ? sourceBytes[member.source] : books[member.endBook].offset) - first.offset;
    const std::string folder = MemberFolderName(m, plan.size());
    tell("member " + std::to_string(m + 1) + " of " + std::to_string(plan.size()) + ": " + folder +
         " " + member.name);
    CollectionFigures built;
    if (!BuildCollection(options.sources[member.source], staging / folder, options.variants, built,
                         error, options.rule, slice)) {
      error = PathToUtf8(options.sources[member.source]) + ": member " + folder + " (" +
              member.name + "): " + error;
      return false;
    }
    figures.pages += built.pages;
    figures.catalogRecords += built.catalogRecords;
    figures.textCharacters += built.textCharacters;
    members.push_back({folder, member.name});
  }
  figures.members = members.size();

  // The library file, then the stamp: a staging folder holding the stamp is
  // complete (replace.h).
  if (!ReplaceFileWith(staging / kLibraryFileName, LibraryText(members), error)) return false;
  std::string fileLines;
  if (!StampFolderFiles(staging, fileLines, error) ||
      !ReplaceFileWith(staging / kBuildStampName, FormatStampText(options.rule) + fileLines,
                       error) ||
      !InstallStaged(target, error)) {
    return false;
  }
  guard.Done();
  return true;
}
