// One line of the collection source read into its parts and checked (the
// grammar is written down in source.cpp).
#include "sourceline.h"

#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "textutil.h"
#include "collection/catalog.h"

std::string SourceLineMessage(int64_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

namespace {

using nlohmann::json;

// A line is read through the JSON parser's events into the parts below, and
// checked afterwards in a fixed order, so that a line with several faults
// always gives the same message. (A document tree for every line, only to be
// taken apart again, was 6 % of the builder's instructions.) As in a JSON
// object anywhere, a key given twice holds its last value.

enum class Kind : uint8_t { missing, text, integer, list, object, other };

// A value the reader looks at: its kind, and its text or number.
struct Value {
  Kind kind = Kind::missing;
  std::string text;
  int pageNumber = 0;  // a whole number from 1 to kMaxPageNumber, or 0
};

Value ValueOf(Kind kind) {
  Value value;
  value.kind = kind;
  return value;
}

// Whether an object's keys are all one key (an object of the body has one).
struct KeyCount {
  std::string first;
  bool any = false;
  bool several = false;  // a key other than the first
  void Add(const std::string& key) {
    if (!any) {
      first = key;
      any = true;
    } else if (key != first) {
      several = true;
    }
  }
  bool Only(const char* key) const { return any && !several && first == key; }
};

struct RunValue {
  Kind kind = Kind::missing;
  KeyCount keys;  // of an object
  Value text;     // a text run's text, or an object's "n"
};

struct ParagraphValue {
  Kind kind = Kind::missing;  // kObject: keys, h and p
  KeyCount keys;
  Value h;
  Kind p = Kind::missing;
  std::vector<RunValue> runs;  // when p is a list
};

struct LineValue {
  Kind kind = Kind::missing;
  Value category, book, volume, title, firstPage, label;
  Kind body = Kind::missing;
  std::vector<ParagraphValue> paragraphs;  // when body is a list
  std::string parseError;                  // the JSON parser's, when it stopped
};

// The parser's events for one line, into a LineValue. Values of keys the
// format does not know are skipped whatever they hold.
class LineEvents final : public nlohmann::json_sax<json> {
 public:
  explicit LineEvents(LineValue& line) : line_(line) {}

  bool null() override { return Scalar(Kind::other); }
  bool boolean(bool) override { return Scalar(Kind::other); }
  bool number_integer(number_integer_t value) override { return WholeNumber(value); }
  bool number_unsigned(number_unsigned_t value) override { return WholeNumber(value); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(Kind::other); }
  bool binary(binary_t&) override { return Scalar(Kind::other); }
  bool string(string_t& text) override {
    if (Value* value = Destination()) {
      value->kind = Kind::text;
      value->text = std::move(text);
    } else {
      Other(Kind::text);
      if (!frames_.empty() && frames_.back().where == Where::runs) {
        paragraph().runs.back().text = ValueOf(Kind::text);
        paragraph().runs.back().text.text = std::move(text);
      }
    }
    return true;
  }

  bool start_object(std::size_t) override { return StartContainer(Kind::object); }
  bool start_array(std::size_t) override { return StartContainer(Kind::list); }
  bool end_object() override { return End(); }
  bool end_array() override { return End(); }
  bool key(string_t& key) override {
    Frame& frame = frames_.back();
    frame.key = std::move(key);
    if (frame.where == Where::paragraph) paragraph().keys.Add(frame.key);
    if (frame.where == Where::run) paragraph().runs.back().keys.Add(frame.key);
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    line_.parseError = error.what();
    return false;
  }

 private:
  enum class Where { page, body, paragraph, runs, run, skipped };
  struct Frame {
    Where where;
    std::string key;  // of the value coming, in an object
  };

  ParagraphValue& paragraph() { return line_.paragraphs.back(); }

  // Where a text or number goes: a value the format names, or null.
  Value* Destination() {
    if (frames_.empty()) return nullptr;
    Frame& frame = frames_.back();
    switch (frame.where) {
      case Where::page:
        if (frame.key == "category") return &line_.category;
        if (frame.key == "book") return &line_.book;
        if (frame.key == "volume") return &line_.volume;
        if (frame.key == "title") return &line_.title;
        if (frame.key == "firstPage") return &line_.firstPage;
        if (frame.key == "label") return &line_.label;
        return nullptr;
      case Where::paragraph:
        return frame.key == "h" ? &paragraph().h : nullptr;
      case Where::run:
        return frame.key == "n" || frame.key == "g" || frame.key == "ng"
                   ? &paragraph().runs.back().text
                   : nullptr;
      default:
        return nullptr;
    }
  }

  bool Scalar(Kind kind) {
    if (Value* value = Destination()) {
      *value = ValueOf(kind);
    } else {
      Other(kind);
    }
    return true;
  }
  template <typename Number>
  bool WholeNumber(Number number) {
    if (Value* value = Destination()) {
      *value = ValueOf(Kind::integer);
      if (number >= 1 && number <= kMaxPageNumber) value->pageNumber = static_cast<int>(number);
    } else {
      Other(Kind::integer);
    }
    return true;
  }

  // A value that is not a text or number the format names: its kind where
  // the format asks for one (the line itself, the body, a paragraph, a
  // paragraph's "p", a run).
  void Other(Kind kind) {
    if (frames_.empty()) {
      line_.kind = kind;
      return;
    }
    Frame& frame = frames_.back();
    switch (frame.where) {
      case Where::page:
        if (frame.key == "body") {
          line_.body = kind;
          line_.paragraphs.clear();
        }
        break;
      case Where::body:
        line_.paragraphs.emplace_back().kind = kind;
        break;
      case Where::paragraph:
        if (frame.key == "p") {
          paragraph().p = kind;
          paragraph().runs.clear();
        }
        break;
      case Where::runs:
        paragraph().runs.emplace_back().kind = kind;
        break;
      default:
        break;
    }
  }

  bool StartContainer(Kind kind) {
    Where inside = Where::skipped;
    if (frames_.empty()) {
      if (kind == Kind::object) inside = Where::page;
    } else {
      const Frame& frame = frames_.back();
      switch (frame.where) {
        case Where::page:
          if (frame.key == "body" && kind == Kind::list) inside = Where::body;
          break;
        case Where::body:
          if (kind == Kind::object) inside = Where::paragraph;
          break;
        case Where::paragraph:
          if (frame.key == "p" && kind == Kind::list) inside = Where::runs;
          break;
        case Where::runs:
          if (kind == Kind::object) inside = Where::run;
          break;
        default:
          break;
      }
    }
    if (Value* value = Destination()) {
      *value = ValueOf(kind);
    } else if (frames_.empty() || frames_.back().where != Where::skipped) {
      Other(kind);
    }
    frames_.push_back({inside, {}});
    return true;
  }
  bool End() {
    frames_.pop_back();
    return true;
  }

  LineValue& line_;
  std::vector<Frame> frames_;
};

// Takes the text out of value.
bool CheckText(Value& value, const char* what, int64_t line, std::string& text,
               std::string& error) {
  if (value.kind != Kind::text) {
    error = SourceLineMessage(line, std::string(what) + " must be a text");
    return false;
  }
  text = std::move(value.text);
  // Decoded only to be checked: the buffer is kept between texts.
  thread_local std::u16string wide;
  if (!Utf8ToUtf16(text, wide)) {
    error = SourceLineMessage(line, std::string(what) + " is not valid UTF-8");
    return false;
  }
  // Control characters (written as \u escapes) would go into the stored
  // page as they are; tab, line feed and carriage return are white space.
  for (char16_t unit : wide) {
    if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') ||
        (unit >= 0x7F && unit <= 0x9F)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit));
      error = SourceLineMessage(line, std::string(what) + " holds the control character " + code);
      return false;
    }
  }
  return true;
}

bool CheckName(Value& value, const char* key, int64_t line, std::string& name,
               std::string& error) {
  if (value.kind == Kind::missing) {
    error = SourceLineMessage(line, std::string("\"") + key + "\" is missing");
    return false;
  }
  if (!CheckText(value, key, line, name, error)) return false;
  std::u16string wide;
  Utf8ToUtf16(name, wide);
  if (wide.empty()) {
    error = SourceLineMessage(line, std::string("\"") + key + "\" is empty");
    return false;
  }
  if (wide.size() > static_cast<size_t>(kMaxCatalogNameLength)) {
    error = SourceLineMessage(line, std::string(key) + " name longer than " +
                                  std::to_string(kMaxCatalogNameLength) + " characters: " + name);
    return false;
  }
  return true;
}

// A glyph's name goes into an attribute of the stored page and into
// messages: letters, digits, '_' and '-' only.
bool CheckGlyphName(Value& value, int64_t line, std::string& name, std::string& error) {
  if (value.kind != Kind::text) {
    error = SourceLineMessage(line, "a glyph's name must be a text");
    return false;
  }
  name = std::move(value.text);
  bool plain = !name.empty() && name.size() <= static_cast<size_t>(kMaxPageLabelLength);
  for (char c : name) {
    plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-');
  }
  if (!plain) {
    error = SourceLineMessage(line, "a glyph's name must be 1 to " +
                                        std::to_string(kMaxPageLabelLength) +
                                        " letters, digits, '_' or '-'");
    return false;
  }
  return true;
}

bool ReadBody(LineValue& value, int64_t line, std::vector<SourceParagraph>& paragraphs,
              std::string& error) {
  if (value.body != Kind::list) {
    error = SourceLineMessage(line, "\"body\" must be a list of paragraphs");
    return false;
  }
  for (ParagraphValue& item : value.paragraphs) {
    SourceParagraph paragraph;
    if (item.kind == Kind::object && item.keys.Only("h")) {
      paragraph.heading = true;
      SourceRun run;
      if (!CheckText(item.h, "a heading", line, run.text, error)) return false;
      paragraph.runs.push_back(std::move(run));
    } else if (item.kind == Kind::object && item.keys.Only("p") && item.p == Kind::list) {
      for (RunValue& r : item.runs) {
        SourceRun run;
        if (r.kind == Kind::text) {
          if (!CheckText(r.text, "a text run", line, run.text, error)) return false;
        } else if (r.kind == Kind::object && r.keys.Only("n")) {
          run.annotation = true;
          if (!CheckText(r.text, "an annotation", line, run.text, error)) return false;
        } else if (r.kind == Kind::object && (r.keys.Only("g") || r.keys.Only("ng"))) {
          run.glyph = true;
          run.annotation = r.keys.Only("ng");
          if (!CheckGlyphName(r.text, line, run.text, error)) return false;
        } else {
          error = SourceLineMessage(
              line, "a run must be a text, {\"n\": text}, {\"g\": name} or {\"ng\": name}");
          return false;
        }
        paragraph.runs.push_back(std::move(run));
      }
    } else {
      error = SourceLineMessage(line, "a paragraph must be {\"h\": text} or {\"p\": [runs]}");
      return false;
    }
    paragraphs.push_back(std::move(paragraph));
  }
  return true;
}

}  // namespace

bool ReadSourceLine(const std::string& text, int64_t line, SourceLine& out, std::string& error) {
  LineValue value;
  LineEvents events(value);
  if (!json::sax_parse(text, &events)) {
    error = SourceLineMessage(line, "not valid JSON: " + value.parseError);
    return false;
  }
  if (value.kind != Kind::object) {
    error = SourceLineMessage(line, "a page must be a JSON object");
    return false;
  }
  if (!CheckName(value.category, "category", line, out.category, error) ||
      !CheckName(value.book, "book", line, out.book, error) ||
      !CheckName(value.volume, "volume", line, out.volume, error)) {
    return false;
  }
  out.page = SourcePage{};
  out.page.line = line;
  if (value.title.kind != Kind::missing) {
    if (!CheckText(value.title, "\"title\"", line, out.page.title, error)) return false;
  } else {
    out.page.title = out.book + " " + out.volume;
  }
  if (value.body == Kind::missing) {
    error = SourceLineMessage(line, "\"body\" is missing");
    return false;
  }
  if (!ReadBody(value, line, out.page.body, error)) return false;
  if (value.label.kind != Kind::missing) {
    if (!CheckText(value.label, "\"label\"", line, out.page.label, error)) return false;
    std::u16string wide;
    Utf8ToUtf16(out.page.label, wide);
    if (wide.empty() || wide.size() > static_cast<size_t>(kMaxPageLabelLength)) {
      error = SourceLineMessage(line, "\"label\" must be 1 to " +
                                          std::to_string(kMaxPageLabelLength) + " characters long");
      return false;
    }
    // The label is one line of the collection's label file.
    if (out.page.label.find_first_of("\t\r\n") != std::string::npos) {
      error = SourceLineMessage(line, "\"label\" holds a tab or a line break");
      return false;
    }
  }
  if (value.firstPage.kind == Kind::missing) {
    out.firstPage = SourceLine::FirstPage::missing;
  } else if (value.firstPage.kind == Kind::integer && value.firstPage.pageNumber != 0) {
    out.firstPage = SourceLine::FirstPage::given;
    out.firstPageNumber = value.firstPage.pageNumber;
  } else {
    out.firstPage = SourceLine::FirstPage::outOfRange;
  }
  return true;
}
