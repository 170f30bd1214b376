// The collection source: JSON Lines, one page per line (the format is
// written down in source.cpp and in docs/source-format.md).
#pragma once

#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class Progress;

// One run of a paragraph: main text or an annotation (UTF-8). A glyph run
// stands for a character that Unicode lacks: its text is the character's
// name (for example KR0858), the page shows a placeholder with the name on
// hover, and the index skips it.
struct SourceRun {
  std::string text;
  bool annotation = false;
  bool glyph = false;
};

// Longest page label, in UTF-16 code units.
inline constexpr int kMaxPageLabelLength = 32;

// A heading (one main-text run) or a paragraph.
struct SourceParagraph {
  bool heading = false;
  std::vector<SourceRun> runs;
};

struct SourcePage {
  std::string title;  // UTF-8
  std::string label;  // the page's own name in its source ("1a"); may be empty
  std::vector<SourceParagraph> body;
  int pageNumber = 0;
  int64_t line = 0;  // line of the source file, for messages
};

struct SourceVolume {
  std::string name;
  std::vector<SourcePage> pages;
};

struct SourceBook {
  std::string name;
  std::vector<SourceVolume> volumes;
};

struct SourceCategory {
  std::string name;
  std::vector<SourceBook> books;
};

// Largest page number (the catalog keeps page numbers in 16 bits).
inline constexpr int kMaxPageNumber = 65535;

// One page with the names of its category, book and volume, and whether it
// begins each of them.
struct PlacedPage {
  std::string category, book, volume;
  bool newCategory = false, newBook = false, newVolume = false;
  SourcePage page;
};

// Reads a source one page at a time, keeping only what placing the next page
// needs (the current names and page number, the names that have ended), so
// that a whole collection can be built holding one page.
class SourceReader {
 public:
  explicit SourceReader(std::istream& in, Progress* progress = nullptr);

  // The next page. False at the end of the source (error empty) or when the
  // source breaks the format or a per-line limit (name length, page
  // numbers): error then names the line.
  bool Next(PlacedPage& placed, std::string& error);

  uint64_t BytesRead() const { return bytes_; }
  uint64_t PagesRead() const { return pages_; }
  int64_t LinesRead() const { return line_; }

  // Reads a slice of a source (a library member's pages): the stream stands
  // at the start of line firstLine, and reading ends once byteCount bytes
  // have been read. Lines are numbered as in the whole source.
  void Slice(int64_t firstLine, uint64_t byteCount) {
    line_ = firstLine - 1;
    byteLimit_ = byteCount;
  }

 private:
  std::istream& in_;
  Progress* progress_;
  int64_t line_ = 0;
  uint64_t bytes_ = 0;
  uint64_t pages_ = 0;
  uint64_t byteLimit_ = UINT64_MAX;
  std::string category_, book_, volume_;  // of the last page
  int pageNumber_ = 0;
  std::set<std::string> endedCategories_;
  std::set<std::pair<std::string, std::string>> endedBooks_;
  std::set<std::tuple<std::string, std::string, std::string>> endedVolumes_;
};

// Reads a whole source. False with a message naming the line when the source
// breaks the format or a per-line limit (name length, page numbers).
bool ReadSource(std::istream& in, std::vector<SourceCategory>& categories, std::string& error,
                Progress* progress = nullptr);

// Number of catalog records the source needs (categories + books + volumes).
size_t CatalogRecordCount(const std::vector<SourceCategory>& categories);
