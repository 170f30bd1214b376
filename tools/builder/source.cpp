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
//     (other keys are ignored)
//   paragraph = { "h" : text }                   a heading
//             | { "p" : [ text | { "n" : text } ] }  main text and annotations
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

#include <cstdio>

#include <nlohmann/json.hpp>

#include <set>
#include <tuple>

#include "progress.h"
#include "textutil.h"
#include "views/catalog.h"

namespace {

using nlohmann::json;

std::string LineMessage(int64_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

bool CheckText(const json& value, const char* what, int64_t line, std::string& text,
               std::string& error) {
  if (!value.is_string()) {
    error = LineMessage(line, std::string(what) + " must be a text");
    return false;
  }
  text = value.get_ref<const std::string&>();
  // Decoded only to be checked: the buffer is kept between texts.
  thread_local std::u16string wide;
  if (!Utf8ToUtf16(text, wide)) {
    error = LineMessage(line, std::string(what) + " is not valid UTF-8");
    return false;
  }
  // Control characters (written as \u escapes) would go into the stored
  // page as they are; tab, line feed and carriage return are white space.
  for (char16_t unit : wide) {
    if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') ||
        (unit >= 0x7F && unit <= 0x9F)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit));
      error = LineMessage(line, std::string(what) + " holds the control character " + code);
      return false;
    }
  }
  return true;
}

bool CheckName(const json& object, const char* key, int64_t line, std::string& name,
               std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) {
    error = LineMessage(line, std::string("\"") + key + "\" is missing");
    return false;
  }
  if (!CheckText(*it, key, line, name, error)) return false;
  std::u16string wide;
  Utf8ToUtf16(name, wide);
  if (wide.empty()) {
    error = LineMessage(line, std::string("\"") + key + "\" is empty");
    return false;
  }
  if (wide.size() > static_cast<size_t>(kMaxCatalogNameLength)) {
    error = LineMessage(line, std::string(key) + " name longer than " +
                                  std::to_string(kMaxCatalogNameLength) + " characters: " + name);
    return false;
  }
  return true;
}

bool ReadBody(const json& body, int64_t line, std::vector<SourceParagraph>& paragraphs,
              std::string& error) {
  if (!body.is_array()) {
    error = LineMessage(line, "\"body\" must be a list of paragraphs");
    return false;
  }
  for (const json& item : body) {
    SourceParagraph paragraph;
    if (item.is_object() && item.size() == 1 && item.contains("h")) {
      paragraph.heading = true;
      SourceRun run;
      if (!CheckText(item["h"], "a heading", line, run.text, error)) return false;
      paragraph.runs.push_back(std::move(run));
    } else if (item.is_object() && item.size() == 1 && item.contains("p") && item["p"].is_array()) {
      for (const json& r : item["p"]) {
        SourceRun run;
        if (r.is_string()) {
          if (!CheckText(r, "a text run", line, run.text, error)) return false;
        } else if (r.is_object() && r.size() == 1 && r.contains("n")) {
          run.annotation = true;
          if (!CheckText(r["n"], "an annotation", line, run.text, error)) return false;
        } else {
          error = LineMessage(line, "a run must be a text or {\"n\": text}");
          return false;
        }
        paragraph.runs.push_back(std::move(run));
      }
    } else {
      error = LineMessage(line, "a paragraph must be {\"h\": text} or {\"p\": [runs]}");
      return false;
    }
    paragraphs.push_back(std::move(paragraph));
  }
  return true;
}

}  // namespace

SourceReader::SourceReader(std::istream& in, Progress* progress) : in_(in), progress_(progress) {}

bool SourceReader::Next(PlacedPage& placed, std::string& error) {
  error.clear();
  std::string text;
  while (std::getline(in_, text)) {
    ++line_;
    bytes_ += text.size() + 1;
    if (progress_) progress_->Update(pages_, bytes_);
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (line_ == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) {
      error = LineMessage(line_, "the source must be UTF-8 without a byte order mark");
      return false;
    }

    // The JSON reader would take a NUL byte for the end of the line and
    // silently drop the rest.
    if (text.find('\0') != std::string::npos) {
      error = LineMessage(line_, "the line holds a NUL byte");
      return false;
    }
    json object;
    try {
      object = json::parse(text);
    } catch (const json::exception& e) {
      error = LineMessage(line_, std::string("not valid JSON: ") + e.what());
      return false;
    }
    if (!object.is_object()) {
      error = LineMessage(line_, "a page must be a JSON object");
      return false;
    }

    std::string category, book, volume;
    if (!CheckName(object, "category", line_, category, error) ||
        !CheckName(object, "book", line_, book, error) ||
        !CheckName(object, "volume", line_, volume, error)) {
      return false;
    }
    SourcePage page;
    page.line = line_;
    if (object.contains("title")) {
      if (!CheckText(object["title"], "\"title\"", line_, page.title, error)) return false;
    } else {
      page.title = book + " " + volume;
    }
    if (!object.contains("body")) {
      error = LineMessage(line_, "\"body\" is missing");
      return false;
    }
    if (!ReadBody(object["body"], line_, page.body, error)) return false;

    // Place the page: the same volume as the line before, or a new one.
    const bool sameCategory = pages_ > 0 && category_ == category;
    const bool sameBook = sameCategory && book_ == book;
    const bool sameVolume = sameBook && volume_ == volume;
    if (!sameCategory) {
      if (pages_ > 0) endedCategories_.insert(category_);
      if (endedCategories_.count(category)) {
        error = LineMessage(line_, "category " + category + " comes back after it has ended");
        return false;
      }
    }
    if (!sameBook) {
      if (sameCategory) endedBooks_.insert({category, book_});
      if (endedBooks_.count({category, book})) {
        error = LineMessage(line_, "book " + book + " comes back after it has ended");
        return false;
      }
    }
    if (!sameVolume) {
      if (sameBook) endedVolumes_.insert({category, book, volume_});
      if (endedVolumes_.count({category, book, volume})) {
        error = LineMessage(line_, "volume " + volume + " comes back after it has ended");
        return false;
      }
    }

    if (object.contains("firstPage")) {
      const json& first = object["firstPage"];
      if (sameVolume) {
        error = LineMessage(line_, "\"firstPage\" is allowed only on a volume's first line");
        return false;
      }
      if (!first.is_number_integer() || first.get<int64_t>() < 1 ||
          first.get<int64_t>() > kMaxPageNumber) {
        error = LineMessage(line_, "\"firstPage\" must be a whole number from 1 to " +
                                       WithThousands(kMaxPageNumber));
        return false;
      }
      page.pageNumber = static_cast<int>(first.get<int64_t>());
    } else {
      page.pageNumber = sameVolume ? pageNumber_ + 1 : 1;
    }
    if (page.pageNumber > kMaxPageNumber) {
      error = LineMessage(line_, "page number " + std::to_string(page.pageNumber) +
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
