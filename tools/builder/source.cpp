// Reading the collection source.
//
// Grammar (JSON Lines, UTF-8; lines holding only white space are skipped):
//
//   source    = { page-line "\n" } ;
//   page-line = object with
//       "category" : text          required, 1..99 UTF-16 code units
//       "book"     : text          required, 1..99 UTF-16 code units
//       "volume"   : text          required, 1..99 UTF-16 code units
//       "title"    : text          optional; default book + " " + volume
//       "body"     : [ paragraph ] required, may be empty
//       "firstPage": integer       optional, 1..65535, only on a volume's
//                                  first line
//       "label"    : text          optional, 1..32 UTF-16 code units: the
//                                  page's own name in its source ("1a")
//     (other keys are ignored)
//   paragraph = { "h" : text }                   a heading
//             | { "p" : [ run ] }                main text and annotations
//   run       = text                             main text
//             | { "n" : text }                   an annotation
//             | { "g" : name }                   a character Unicode lacks,
//             | { "ng" : name }                  in main text or an annotation
//   name      = 1..32 of A-Z a-z 0-9 _ -
//   text      = valid UTF-8 without control characters (U+0000..U+001F but
//               tab, line feed and carriage return; U+007F..U+009F)
// A line holding a NUL byte is refused.
//
// Consecutive lines with the same category, book and volume form a volume
// whose pages are numbered firstPage (default 1), firstPage + 1, ...;
// consecutive volumes of a book form the book, consecutive books of a
// category the category. Returning to a category, book or volume that has
// ended is an error. Page numbers above 65535 are an error.
#include "source.h"

#include <set>
#include <tuple>

#include "progress.h"
#include "sourceline.h"
#include "textutil.h"

SourceReader::SourceReader(std::istream& in, Progress* progress) : in_(in), progress_(progress) {}

bool SourceReader::Next(PlacedPage& placed, std::string& error) {
  error.clear();
  std::string text;
  while (bytes_ < byteLimit_ && std::getline(in_, text)) {
    ++line_;
    bytes_ += text.size() + 1;
    if (progress_) progress_->Update(pages_, bytes_);
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (line_ == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) {
      error = SourceLineMessage(line_, "the source must be UTF-8 without a byte order mark");
      return false;
    }

    // The JSON reader would take a NUL byte for the end of the line and
    // silently drop the rest.
    if (text.find('\0') != std::string::npos) {
      error = SourceLineMessage(line_, "the line holds a NUL byte");
      return false;
    }
    SourceLine read;
    if (!ReadSourceLine(text, line_, read, error)) return false;
    std::string& category = read.category;
    std::string& book = read.book;
    std::string& volume = read.volume;
    SourcePage& page = read.page;

    // Place the page: the same volume as the line before, or a new one.
    const bool sameCategory = pages_ > 0 && category_ == category;
    const bool sameBook = sameCategory && book_ == book;
    const bool sameVolume = sameBook && volume_ == volume;
    if (!sameCategory) {
      if (pages_ > 0) endedCategories_.insert(category_);
      if (endedCategories_.count(category)) {
        error = SourceLineMessage(line_, "category " + category + " comes back after it has ended");
        return false;
      }
    }
    if (!sameBook) {
      if (sameCategory) endedBooks_.insert({category, book_});
      if (endedBooks_.count({category, book})) {
        error = SourceLineMessage(line_, "book " + book + " comes back after it has ended");
        return false;
      }
    }
    if (!sameVolume) {
      if (sameBook) endedVolumes_.insert({category, book, volume_});
      if (endedVolumes_.count({category, book, volume})) {
        error = SourceLineMessage(line_, "volume " + volume + " comes back after it has ended");
        return false;
      }
    }

    if (read.firstPage != SourceLine::FirstPage::missing) {
      if (sameVolume) {
        error = SourceLineMessage(line_, "\"firstPage\" is allowed only on a volume's first line");
        return false;
      }
      if (read.firstPage == SourceLine::FirstPage::outOfRange) {
        error = SourceLineMessage(line_, "\"firstPage\" must be a whole number from 1 to " +
                                       WithThousands(kMaxPageNumber));
        return false;
      }
      page.pageNumber = read.firstPageNumber;
    } else {
      page.pageNumber = sameVolume ? pageNumber_ + 1 : 1;
    }
    if (page.pageNumber > kMaxPageNumber) {
      error = SourceLineMessage(line_, "page number " + std::to_string(page.pageNumber) +
                                     " of volume " + volume + " is above " +
                                     WithThousands(kMaxPageNumber));
      return false;
    }
    pageNumber_ = page.pageNumber;
    category_ = category;
    book_ = book;
    volume_ = volume;
    ++pages_;
    placed.newCategory = !sameCategory;
    placed.newBook = !sameBook;
    placed.newVolume = !sameVolume;
    placed.category = std::move(category);
    placed.book = std::move(book);
    placed.volume = std::move(volume);
    placed.page = std::move(page);
    return true;
  }
  if (in_.bad()) error = "the source cannot be read";
  return false;
}

bool ReadSource(std::istream& in, std::vector<SourceCategory>& categories, std::string& error,
                Progress* progress) {
  categories.clear();
  SourceReader reader(in, progress);
  PlacedPage placed;
  while (reader.Next(placed, error)) {
    if (placed.newCategory) categories.push_back({placed.category, {}});
    SourceCategory& c = categories.back();
    if (placed.newBook) c.books.push_back({placed.book, {}});
    SourceBook& b = c.books.back();
    if (placed.newVolume) b.volumes.push_back({placed.volume, {}});
    b.volumes.back().pages.push_back(std::move(placed.page));
  }
  return error.empty();
}

size_t CatalogRecordCount(const std::vector<SourceCategory>& categories) {
  size_t count = 0;
  for (const SourceCategory& c : categories) {
    count += 1 + c.books.size();
    for (const SourceBook& b : c.books) count += b.volumes.size();
  }
  return count;
}
