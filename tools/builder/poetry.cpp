// Importing chinese-poetry (the package's dist folder).
//
// Category 經: 詩經 (shijing/shijing.json, a volume per chapter・section),
//   論語 (lunyu/lunyu.json, a volume per chapter), 四書 (sishuwujing: 大學,
//   中庸, then 孟子 chapter by chapter).
// Category 詩: 御定全唐詩 (yudingquantangshi/json/NNN.json, one 卷 per file),
//   楚辭 (chuci/chuci.json, a volume per section), 曹操詩集.
// Category 詞: 全宋詞 (songci/ci.song.<n>.json in order of n, volumes of 250
//   pieces), 花間集 (序, 卷一..卷十), 南唐二主詞, 納蘭詞.
// Category 曲: 元曲 (yuanqu/yuanqu.json, volumes of 250 pieces).
// Category 蒙學: the mengxue books, each in its own parts.
//
// A piece (a poem, a chapter) is a heading (its title or tune), annotations
// (author, biography, prologue, source, notes) and paragraphs (stanzas,
// lines). Texts keep the character forms of the package. Pages hold about
// kPageCharacters characters: a piece starts on a fresh page when less than
// kMinimumRoom is left, and a paragraph that does not fit continues on the
// next page, cut after a punctuation mark where one is near.
#include "poetry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string_view>

#include "progress.h"
#include "textutil.h"

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Page capacity, counted in Char elements, so one code point each whatever its byte length.
// Headings and notes count too.
constexpr size_t kPageCharacters = 400;
// That gives 80. AddPiece starts a fresh page when fewer than 80 characters are left, and AddPara
// flushes rather than cut a paragraph into a smaller remainder. For example, with 330 used, 70 are
// left, so the next piece opens a new page.
constexpr size_t kMinimumRoom = kPageCharacters / 5;
// Counted opens a new volume at every 250th item: items 0 to 249 go to volume 1, and item 250
// starts volume 2.
constexpr size_t kPiecesPerVolume = 250;

// ---------------------------------------------------------------- pieces

struct Char {
  // Cut by AppendChars from its lead byte alone. A sequence truncated at the end of the text
  // yields a shorter Char.
  std::string bytes;  // one code point, UTF-8
  // Marks an annotation character. Flush groups consecutive characters of the same kind into runs
  // and writes note runs as {"n": ...} objects.
  bool note = false;
};

// A heading paragraph is written whole as {"h": text} with its note runs joined. AddPara keeps the
// flag on every part it cuts off.
struct Para {
  bool heading = false;
  std::vector<Char> chars;
};

using Piece = std::vector<Para>;

// Splits text into Chars by the lead byte only: 0xF0 and up take 4 bytes, 0xE0 and up 3, 0xC0 and
// up 2, anything else 1. A stray continuation byte therefore becomes its own Char. For "詩a" this
// gives "詩" (3 bytes) and then "a".
void AppendChars(Para& para, const std::string& text, bool note) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = 1;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xF0) {
      n = 4;
    } else if (b >= 0xE0) {
      n = 3;
    } else if (b >= 0xC0) {
      n = 2;
    }
    // Clamping keeps a lead byte near the end of the text from reading past it; the short
    // remainder becomes one Char.
    n = std::min(n, text.size() - i);
    para.chars.push_back({text.substr(i, n), note});
    i += n;
  }
}

// Each call adds one paragraph in call order and skips empty text. A heading, author note and
// texts are therefore only present when the JSON had them. Take moves the collected piece out.
class PieceBuilder {
 public:
  PieceBuilder& Heading(const std::string& text) {
    if (!text.empty()) {
      Para p;
      p.heading = true;
      AppendChars(p, text, false);
      piece_.push_back(std::move(p));
    }
    return *this;
  }
  PieceBuilder& Note(const std::string& text) {
    if (!text.empty()) {
      Para p;
      AppendChars(p, text, true);
      piece_.push_back(std::move(p));
    }
    return *this;
  }
  PieceBuilder& Text(const std::string& text) {
    if (!text.empty()) {
      Para p;
      AppendChars(p, text, false);
      piece_.push_back(std::move(p));
    }
    return *this;
  }
  PieceBuilder& Texts(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) Text(t);
    return *this;
  }
  PieceBuilder& Notes(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) Note(t);
    return *this;
  }
  Piece Take() { return std::move(piece_); }

 private:
  Piece piece_;
};

// ---------------------------------------------------------------- output

class SourceWriter {
 public:
  // Holds one page at a time and writes each full page as one JSON line. StartVolume must come
  // before AddPiece, and EndVolume writes the last page.
  SourceWriter(std::ostream& out, ImportFigures& figures) : out_(out), figures_(figures) {}

  void StartVolume(const std::string& category, const std::string& book,
                   const std::string& volume) {
    // The previous volume's last page is flushed first so it is written under the old category,
    // book and volume names.
    EndVolume();
    // Consecutive volumes of one book count once. For example, the 四書 volumes, all started with
    // book 四書, add one to figures_.books.
    if (book != book_ || category != category_) ++figures_.books;
    category_ = category;
    book_ = book;
    volume_ = volume;
    ++figures_.volumes;
  }

  void AddPiece(const Piece& piece) {
    // Once the page is nearly full, the piece starts a new page instead of opening in a sliver.
    // The min keeps the subtraction from wrapping even though used_ never passes kPageCharacters.
    if (used_ > 0 && kPageCharacters - std::min(used_, kPageCharacters) < kMinimumRoom) Flush();
    for (const Para& para : piece) AddPara(para);
  }

  void EndVolume() {
    // Calling this twice writes nothing more, since Flush clears the page.
    if (!page_.empty()) Flush();
  }

 private:
  // Compares the whole Char with each mark, full-width and ASCII. These are the only places
  // AddPara prefers for a cut.
  static bool IsPunctuation(const std::string& c) {
    static const char* kMarks[] = {"。", "，", "；", "！", "？", "：", "、", "」",
                                   "』", "”",  "）", ".",  ",",  ";",  "!",  "?"};
    for (const char* mark : kMarks) {
      if (c == mark) return true;
    }
    return false;
  }

  void AddPara(Para para) {
    // Each pass either places the whole remainder, starts a new page, or places a head of at most
    // room characters and flushes, so the loop ends.
    while (!para.chars.empty()) {
      const size_t room = kPageCharacters - std::min(used_, kPageCharacters);
      if (para.chars.size() <= room) {
        used_ += para.chars.size();
        page_.push_back(std::move(para));
        return;
      }
      // A heading is never cut while it could fit on a fresh page. A paragraph is not cut into a
      // remainder under kMinimumRoom. After the flush, room is the full page.
      if (used_ > 0 && (room < kMinimumRoom || para.heading)) {
        Flush();
        continue;
      }
      // Cut after the last punctuation mark in the second half of the room.
      size_t cut = room;
      // Scans k from room down to room/2 + 1. For example, with room 400 and a 500-character
      // paragraph whose 390th character is "，", cut is 390: those 390 go on this page and 110
      // carry over. With no mark in range, the cut falls at room.
      for (size_t k = room; k > room / 2; --k) {
        if (IsPunctuation(para.chars[k - 1].bytes)) {
          cut = k;
          break;
        }
      }
      Para head;
      head.heading = para.heading;
      head.chars.assign(para.chars.begin(), para.chars.begin() + static_cast<std::ptrdiff_t>(cut));
      para.chars.erase(para.chars.begin(), para.chars.begin() + static_cast<std::ptrdiff_t>(cut));
      used_ += head.chars.size();
      page_.push_back(std::move(head));
      // A page is flushed after every cut, so the remainder always starts on a fresh page.
      Flush();
    }
  }

  // An empty page only resets used_. Otherwise the page becomes one object whose keys keep
  // insertion order (category, book, volume, title as book・volume, body), and figures count the
  // page and every Char, headings included.
  void Flush() {
    if (page_.empty()) {
      used_ = 0;
      return;
    }
    ordered_json line;
    line["category"] = category_;
    line["book"] = book_;
    line["volume"] = volume_;
    line["title"] = book_ + "・" + volume_;
    ordered_json body = ordered_json::array();
    for (const Para& para : page_) {
      // Consecutive characters of one kind make one run.
      std::vector<std::pair<std::string, bool>> runs;
      for (const Char& c : para.chars) {
        // A new run starts whenever the note flag changes. For example, text, text, note, text
        // makes three runs: "..", {"n": "."}, ".".
        if (runs.empty() || runs.back().second != c.note) runs.push_back({"", c.note});
        runs.back().first += c.bytes;
      }
      figures_.characters += para.chars.size();
      if (para.heading) {
        std::string text;
        for (auto& r : runs) text += r.first;
        body.push_back({{"h", text}});
        continue;
      }
      ordered_json p = ordered_json::array();
      for (auto& r : runs) {
        if (r.second) {
          p.push_back({{"n", r.first}});
        } else {
          p.push_back(r.first);
        }
      }
      body.push_back({{"p", p}});
    }
    line["body"] = body;
    // An indent of -1 keeps the object on a single line. The replace handler writes U+FFFD for
    // invalid UTF-8, such as a Char truncated by AppendChars, instead of throwing.
    out_ << line.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
    ++figures_.pages;
    page_.clear();
    used_ = 0;
  }

  std::ostream& out_;
  ImportFigures& figures_;
  std::string category_, book_, volume_;
  std::vector<Para> page_;
  // Characters on page_ since the last Flush, never above kPageCharacters.
  size_t used_ = 0;
};

// ---------------------------------------------------------------- reading

std::string Str(const json& j, const char* key) {
  // Returns empty for a non-object, a missing key or a non-string value, so callers cannot tell
  // these apart. PieceBuilder then leaves the paragraph out.
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// A lone string becomes a one-element list, even when empty. In an array, only non-empty strings
// are kept and other elements are dropped. Any other type gives an empty list.
std::vector<std::string> Strs(const json& j, const char* key) {
  std::vector<std::string> out;
  if (!j.is_object()) return out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  if (it->is_string()) {
    out.push_back(it->get<std::string>());
  } else if (it->is_array()) {
    for (const json& v : *it) {
      if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
    }
  }
  return out;
}

const json& List(const json& j, const char* key) {
  // A static empty array, so callers can iterate the result of a missing or wrong-typed key
  // directly. The reference stays valid for the whole run.
  static const json kEmpty = json::array();
  if (!j.is_object()) return kEmpty;
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return kEmpty;
  return *it;
}

const json& Items(const json& j) {
  static const json kEmpty = json::array();
  return j.is_array() ? j : kEmpty;
}

// Ties loading to the writer: Load reads corpus-relative JSON and drives the progress bar, while
// Grouped and Counted turn item lists into volumes. The book functions in Books() call these in
// order.
class Importer {
 public:
  Importer(fs::path corpus, SourceWriter& writer, ImportFigures& figures, Progress& progress)
      : corpus_(std::move(corpus)), writer_(writer), figures_(figures), progress_(progress) {}

  // A file counts toward figures and progress only after it parses. A parse failure leaves data as
  // it was and returns the message with the path.
  bool Load(const fs::path& relative, json& data, std::string& error) {
    const fs::path path = corpus_ / relative;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot open " + path.string();
      return false;
    }
    try {
      data = json::parse(in);
    } catch (const json::exception& e) {
      error = path.string() + ": not valid JSON: " + e.what();
      return false;
    }
    std::error_code ec;
    bytes_ += fs::file_size(path, ec);
    ++figures_.filesRead;
    progress_.Update(figures_.filesRead, bytes_);
    return true;
  }

  // Pieces grouped into volumes by a key, volumes in order of first
  // appearance.
  void Grouped(const std::string& category, const std::string& book, const json& items,
               const std::function<std::string(const json&)>& volumeOf,
               const std::function<Piece(const json&)>& pieceOf) {
    // The map sorts by key, so order records each key at first sight. This keeps volumes in file
    // order even when equal keys are not adjacent: keys A, B, A give volume A (items 1 and 3),
    // then B.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const json*>> groups;
    for (const json& item : Items(items)) {
      const std::string volume = volumeOf(item);
      if (!groups.count(volume)) order.push_back(volume);
      // Stores pointers into items, which must outlive this call. Items whose key is empty share
      // one volume with an empty name.
      groups[volume].push_back(&item);
    }
    for (const std::string& volume : order) {
      writer_.StartVolume(category, book, volume);
      for (const json* item : groups[volume]) writer_.AddPiece(pieceOf(*item));
    }
    // Writes the last volume's final page. With no items nothing is started, and this writes only
    // a page left from before.
    writer_.EndVolume();
  }

  // Pieces cut into volumes 卷一, 卷二 ... of kPiecesPerVolume each.
  void Counted(const std::string& category, const std::string& book,
               const std::vector<const json*>& items,
               const std::function<Piece(const json&)>& pieceOf) {
    for (size_t i = 0; i < items.size(); ++i) {
      // Numbers volumes across the whole list, not per file. Item 500 opens volume 500/250 + 1 =
      // 3.
      if (i % kPiecesPerVolume == 0) {
        writer_.StartVolume(category, book,
                            "卷" + ChineseNumeral(static_cast<int>(i / kPiecesPerVolume + 1)));
      }
      writer_.AddPiece(pieceOf(*items[i]));
    }
    writer_.EndVolume();
  }

  const fs::path& Corpus() const { return corpus_; }
  SourceWriter& Writer() { return writer_; }

 private:
  fs::path corpus_;
  SourceWriter& writer_;
  ImportFigures& figures_;
  Progress& progress_;
  // Total bytes of loaded files, reported to progress together with figures_.filesRead.
  uint64_t bytes_ = 0;
};

// A titled piece with an author line and text paragraphs.
Piece Poem(const json& j, const char* titleKey, const char* textKey) {
  // Without a title, author or text for a key, that paragraph is left out. A piece can therefore
  // be empty, and AddPiece then writes nothing for it.
  return PieceBuilder()
      .Heading(Str(j, titleKey))
      .Note(Str(j, "author"))
      .Texts(Strs(j, textKey))
      .Take();
}

// The decimal number that is all of text; nullopt when text is not one or
// the number does not fit in T.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  // The whole text must be consumed, so "12a" gives nullopt. An empty text, a leading '+' and a
  // value out of range for T also give nullopt.
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Files named prefix<n>suffix in a folder, by ascending n.
std::vector<fs::path> NumberedFiles(const fs::path& folder, const std::string& pattern) {
  // The pattern must match the whole file name, and its first group must be the number. Sorting
  // pairs orders 2 before 10, and equal numbers such as "01" and "1" by path. If the folder cannot
  // be read, the result is empty.
  std::vector<std::pair<long, fs::path>> found;
  const std::regex re(pattern);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, m, re)) continue;
    // A name whose number does not fit in a long is no numbered file: skipped.
    const std::optional<long> number = ParseNumber<long>(m[1].str());
    if (!number) continue;
    found.push_back({*number, entry.path()});
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> paths;
  for (auto& f : found) paths.push_back(f.second);
  return paths;
}

using BookImport = std::function<bool(Importer&, std::string&)>;

// One importable book. The order of Books() is the order of output and of PoetryBookNames.
struct BookEntry {
  const char* category;
  const char* book;
  BookImport run;
};

// A book that is a single text: its title, its author as a note, its
// paragraphs.
void TitledText(const json& d, SourceWriter& w) {
  w.AddPiece(PieceBuilder()
                 .Heading(Str(d, "title"))
                 .Note(Str(d, "author"))
                 .Texts(Strs(d, "paragraphs"))
                 .Take());
}

// Nothing is written if the file fails to load. Otherwise one volume named 全一卷 holds all pieces
// body adds, and its last page is flushed before returning.
bool SingleVolume(Importer& im, const char* category, const char* book, const char* file,
                  const std::function<void(const json&, SourceWriter&)>& body, std::string& error) {
  json data;
  if (!im.Load(file, data, error)) return false;
  im.Writer().StartVolume(category, book, "全一卷");
  body(data, im.Writer());
  im.Writer().EndVolume();
  return true;
}

// The mengxue books whose content is [{title, content: [{chapter, ...}]}].
bool PartsOfChapters(Importer& im, const char* category, const char* book, const char* file,
                     const char* partKey, std::string& error) {
  json data;
  if (!im.Load(file, data, error)) return false;
  // Each part becomes a volume named by partKey, such as "type" or "title". A chapter becomes one
  // piece: its heading, one note, then its paragraphs.
  for (const json& part : List(data, "content")) {
    im.Writer().StartVolume(category, book, Str(part, partKey));
    for (const json& chapter : List(part, "content")) {
      PieceBuilder piece;
      piece.Heading(Str(chapter, "chapter"));
      std::string source = Str(chapter, "source");
      std::string author = Str(chapter, "author");
      // Source and author share one note, with a space only when both are present: "S" and "A"
      // give "S A", and author alone gives "A". Neither gives no note.
      if (!source.empty() && !author.empty()) source += " ";
      piece.Note(source + author);
      piece.Texts(Strs(chapter, "paragraphs"));
      im.Writer().AddPiece(piece.Take());
    }
  }
  im.Writer().EndVolume();
  return true;
}

const std::vector<BookEntry>& Books() {
  // Built once on first use, so Books() can be called repeatedly without rebuilding the lambdas.
  static const std::vector<BookEntry> books = {
      {"經", "詩經",
       [](Importer& im, std::string& error) {
         json data;
         if (!im.Load("shijing/shijing.json", data, error)) return false;
         // The volume key joins chapter and section with ・, so items sharing both form one volume.
         im.Grouped(
             "經", "詩經", data,
             [](const json& j) { return Str(j, "chapter") + "・" + Str(j, "section"); },
             [](const json& j) {
               return PieceBuilder().Heading(Str(j, "title")).Texts(Strs(j, "content")).Take();
             });
         return true;
       }},
      {"經", "論語",
       [](Importer& im, std::string& error) {
         json data;
         if (!im.Load("lunyu/lunyu.json", data, error)) return false;
         // Each chapter is a volume. Each paragraph is its own piece, so the fresh-page rule of
         // AddPiece applies between paragraphs. A chapter without paragraphs still counts as a
         // volume but writes no page.
         for (const json& chapter : Items(data)) {
           im.Writer().StartVolume("經", "論語", Str(chapter, "chapter"));
           bool first = true;
           for (const std::string& paragraph : Strs(chapter, "paragraphs")) {
             PieceBuilder piece;
             // Only the first paragraph carries the chapter heading.
             if (first) piece.Heading(Str(chapter, "chapter"));
             first = false;
             im.Writer().AddPiece(piece.Text(paragraph).Take());
           }
         }
         im.Writer().EndVolume();
         return true;
       }},
      {"經", "四書",
       [](Importer& im, std::string& error) {
         // 大學 and 中庸 are one object each, so each file is one volume named by its chapter. The
         // heading goes in as a piece of its own, ahead of the paragraphs.
         for (const char* file : {"sishuwujing/daxue.json", "sishuwujing/zhongyong.json"}) {
           json data;
           if (!im.Load(file, data, error)) return false;
           im.Writer().StartVolume("經", "四書", Str(data, "chapter"));
           im.Writer().AddPiece(PieceBuilder().Heading(Str(data, "chapter")).Take());
           for (const std::string& p : Strs(data, "paragraphs")) {
             im.Writer().AddPiece(PieceBuilder().Text(p).Take());
           }
         }
         json mengzi;
         if (!im.Load("sishuwujing/mengzi.json", mengzi, error)) return false;
         for (const json& chapter : Items(mengzi)) {
           // All 孟子 volumes share book 四書 with the two above, so StartVolume counts the book once.
           im.Writer().StartVolume("經", "四書", "孟子・" + Str(chapter, "chapter"));
           im.Writer().AddPiece(PieceBuilder().Heading(Str(chapter, "chapter")).Take());
           for (const std::string& p : Strs(chapter, "paragraphs")) {
             im.Writer().AddPiece(PieceBuilder().Text(p).Take());
           }
         }
         im.Writer().EndVolume();
         return true;
       }},
      {"詩", "御定全唐詩",
       [](Importer& im, std::string& error) {
         // A file whose number does not fit in an int is no volume: skipped.
         std::vector<std::pair<int, fs::path>> files;
         // NumberedFiles already orders by a long. The stem is parsed again as int because the
         // fallback volume name needs an int, and files outside that range are dropped while order
         // is kept.
         for (fs::path& file :
              NumberedFiles(im.Corpus() / "yudingquantangshi" / "json", R"((\d+)\.json)")) {
           if (const std::optional<int> number = ParseNumber<int>(file.stem().string())) {
             files.push_back({*number, std::move(file)});
           }
         }
         if (files.empty()) {
           error = "no volumes in " + (im.Corpus() / "yudingquantangshi" / "json").string();
           return false;
         }
         for (const auto& [number, file] : files) {
           json data;
           // Load joins its argument with the corpus, so the absolute path is made relative again.
           if (!im.Load(fs::relative(file, im.Corpus()), data, error)) return false;
           std::string volume;
           // The volume is named by the first poem's "volume" field. An empty file or a missing
           // field falls back to 卷 and the numeral of the file's number.
           if (!Items(data).empty()) volume = Str(data[0], "volume");
           if (volume.empty()) volume = "卷" + ChineseNumeral(number);
           im.Writer().StartVolume("詩", "御定全唐詩", volume);
           for (const json& poem : Items(data)) {
             im.Writer().AddPiece(PieceBuilder()
                                      .Heading(Str(poem, "title"))
                                      .Note(Str(poem, "author"))
                                      .Note(Str(poem, "biography"))
                                      .Texts(Strs(poem, "paragraphs"))
                                      .Notes(Strs(poem, "notes"))
                                      .Take());
           }
         }
         im.Writer().EndVolume();
         return true;
       }},
      {"詩", "楚辭",
       [](Importer& im, std::string& error) {
         json data;
         if (!im.Load("chuci/chuci.json", data, error)) return false;
         im.Grouped(
             "詩", "楚辭", data, [](const json& j) { return Str(j, "section"); },
             [](const json& j) { return Poem(j, "title", "content"); });
         return true;
       }},
      {"詩", "曹操詩集",
       [](Importer& im, std::string& error) {
         return SingleVolume(
             im, "詩", "曹操詩集", "caocaoshiji/caocao.json",
             [](const json& data, SourceWriter& w) {
               for (const json& j : Items(data)) w.AddPiece(Poem(j, "title", "paragraphs"));
             },
             error);
       }},
      {"詞", "全宋詞",
       [](Importer& im, std::string& error) {
         const auto files = NumberedFiles(im.Corpus() / "songci", R"(ci\.song\.(\d+)\.json)");
         if (files.empty()) {
           error = "no files in " + (im.Corpus() / "songci").string();
           return false;
         }
         // Sized before loading and never resized, so the pointers in items stay valid until
         // Counted has run. Counted then numbers volumes of 250 across file boundaries.
         std::vector<json> data(files.size());
         std::vector<const json*> items;
         for (size_t i = 0; i < files.size(); ++i) {
           if (!im.Load(fs::relative(files[i], im.Corpus()), data[i], error)) return false;
           for (const json& j : Items(data[i])) items.push_back(&j);
         }
         im.Counted("詞", "全宋詞", items, [](const json& j) {
           return PieceBuilder()
               .Heading(Str(j, "rhythmic"))
               .Note(Str(j, "author"))
               .Note(Str(j, "prologue"))
               .Texts(Strs(j, "paragraphs"))
               .Take();
         });
         return true;
       }},
      {"詞", "花間集",
       [](Importer& im, std::string& error) {
         // Parallel arrays of 11 in reading order. The "x-juan" file is the tenth 卷, and the loop
         // bound must match both arrays.
         const char* names[] = {"序",   "卷一", "卷二", "卷三", "卷四", "卷五",
                                "卷六", "卷七", "卷八", "卷九", "卷十"};
         const char* files[] = {"0-preface", "1-juan", "2-juan", "3-juan", "4-juan", "5-juan",
                                "6-juan",    "7-juan", "8-juan", "9-juan", "x-juan"};
         for (int i = 0; i < 11; ++i) {
           json data;
           if (!im.Load(std::string("wudaishici/huajianji/huajianji-") + files[i] + ".json", data,
                        error)) {
             return false;
           }
           im.Writer().StartVolume("詞", "花間集", names[i]);
           for (const json& j : Items(data)) {
             im.Writer().AddPiece(PieceBuilder()
                                      .Heading(Str(j, "title"))
                                      .Note(Str(j, "author"))
                                      .Texts(Strs(j, "paragraphs"))
                                      .Notes(Strs(j, "notes"))
                                      .Take());
           }
         }
         im.Writer().EndVolume();
         return true;
       }},
      {"詞", "南唐二主詞",
       [](Importer& im, std::string& error) {
         return SingleVolume(
             im, "詞", "南唐二主詞", "wudaishici/nantang/poetrys.json",
             [](const json& data, SourceWriter& w) {
               for (const json& j : Items(data)) {
                 w.AddPiece(PieceBuilder()
                                .Heading(Str(j, "title"))
                                .Note(Str(j, "author"))
                                .Texts(Strs(j, "paragraphs"))
                                .Notes(Strs(j, "notes"))
                                .Take());
               }
             },
             error);
       }},
      {"詞", "納蘭詞",
       [](Importer& im, std::string& error) {
         return SingleVolume(
             im, "詞", "納蘭詞", "nalanxingde/纳兰性德诗集.json",
             [](const json& data, SourceWriter& w) {
               // This file keeps its lines under "para" rather than "paragraphs".
               for (const json& j : Items(data)) w.AddPiece(Poem(j, "title", "para"));
             },
             error);
       }},
      {"曲", "元曲",
       [](Importer& im, std::string& error) {
         json data;
         if (!im.Load("yuanqu/yuanqu.json", data, error)) return false;
         std::vector<const json*> items;
         for (const json& j : Items(data)) items.push_back(&j);
         // Volumes of 250 pieces, as with 全宋詞, but from a single file.
         im.Counted("曲", "元曲", items,
                    [](const json& j) { return Poem(j, "title", "paragraphs"); });
         return true;
       }},
      {"蒙學", "三字經",
       [](Importer& im, std::string& error) {
         return SingleVolume(im, "蒙學", "三字經", "mengxue/sanzijing-traditional.json", TitledText,
                             error);
       }},
      {"蒙學", "千字文",
       [](Importer& im, std::string& error) {
         return SingleVolume(im, "蒙學", "千字文", "mengxue/qianziwen.json", TitledText, error);
       }},
      {"蒙學", "百家姓",
       [](Importer& im, std::string& error) {
         // No author note here, unlike TitledText.
         return SingleVolume(
             im, "蒙學", "百家姓", "mengxue/baijiaxing.json",
             [](const json& d, SourceWriter& w) {
               w.AddPiece(
                   PieceBuilder().Heading(Str(d, "title")).Texts(Strs(d, "paragraphs")).Take());
             },
             error);
       }},
      {"蒙學", "弟子規",
       [](Importer& im, std::string& error) {
         return SingleVolume(
             im, "蒙學", "弟子規", "mengxue/dizigui.json",
             [](const json& d, SourceWriter& w) {
               // The opening piece holds only title and author. Each content chapter then follows
               // as a headed piece.
               w.AddPiece(PieceBuilder().Heading(Str(d, "title")).Note(Str(d, "author")).Take());
               for (const json& c : List(d, "content")) {
                 w.AddPiece(
                     PieceBuilder().Heading(Str(c, "chapter")).Texts(Strs(c, "paragraphs")).Take());
               }
             },
             error);
       }},
      {"蒙學", "朱子家訓",
       [](Importer& im, std::string& error) {
         return SingleVolume(im, "蒙學", "朱子家訓", "mengxue/zhuzijiaxun.json", TitledText, error);
       }},
      {"蒙學", "增廣賢文",
       [](Importer& im, std::string& error) {
         json data;
         if (!im.Load("mengxue/zengguangxianwen.json", data, error)) return false;
         // Grouped over the content list by chapter. The pieces carry no heading, so the volume
         // name alone shows the chapter.
         im.Grouped(
             "蒙學", "增廣賢文", List(data, "content"),
             [](const json& j) { return Str(j, "chapter"); },
             [](const json& j) { return PieceBuilder().Texts(Strs(j, "paragraphs")).Take(); });
         return true;
       }},
      {"蒙學", "千家詩",
       [](Importer& im, std::string& error) {
         return PartsOfChapters(im, "蒙學", "千家詩", "mengxue/qianjiashi.json", "type", error);
       }},
      {"蒙學", "唐詩三百首",
       [](Importer& im, std::string& error) {
         return PartsOfChapters(im, "蒙學", "唐詩三百首", "mengxue/tangshisanbaishou.json", "type",
                                error);
       }},
      {"蒙學", "聲律啓蒙",
       [](Importer& im, std::string& error) {
         return PartsOfChapters(im, "蒙學", "聲律啓蒙", "mengxue/shenglvqimeng.json", "title",
                                error);
       }},
      {"蒙學", "幼學瓊林",
       [](Importer& im, std::string& error) {
         return PartsOfChapters(im, "蒙學", "幼學瓊林", "mengxue/youxueqionglin.json", "title",
                                error);
       }},
      {"蒙學", "古文觀止",
       [](Importer& im, std::string& error) {
         return PartsOfChapters(im, "蒙學", "古文觀止", "mengxue/guwenguanzhi.json", "title",
                                error);
       }},
  };
  return books;
}

// The file or folder a book is read from (for the progress bar's total).
std::string InputOf(const std::string& book) {
  // Used only to size the progress bar. A book added to Books() also needs an entry here; an
  // unlisted book gives an empty path.
  static const std::map<std::string, std::string> inputs = {
      {"詩經", "shijing/shijing.json"},
      {"論語", "lunyu/lunyu.json"},
      {"四書", "sishuwujing"},
      {"御定全唐詩", "yudingquantangshi/json"},
      {"楚辭", "chuci/chuci.json"},
      {"曹操詩集", "caocaoshiji/caocao.json"},
      {"全宋詞", "songci"},
      {"花間集", "wudaishici/huajianji"},
      {"南唐二主詞", "wudaishici/nantang/poetrys.json"},
      {"納蘭詞", "nalanxingde"},
      {"元曲", "yuanqu/yuanqu.json"},
      {"三字經", "mengxue/sanzijing-traditional.json"},
      {"千字文", "mengxue/qianziwen.json"},
      {"百家姓", "mengxue/baijiaxing.json"},
      {"弟子規", "mengxue/dizigui.json"},
      {"朱子家訓", "mengxue/zhuzijiaxun.json"},
      {"增廣賢文", "mengxue/zengguangxianwen.json"},
      {"千家詩", "mengxue/qianjiashi.json"},
      {"唐詩三百首", "mengxue/tangshisanbaishou.json"},
      {"聲律啓蒙", "mengxue/shenglvqimeng.json"},
      {"幼學瓊林", "mengxue/youxueqionglin.json"},
      {"古文觀止", "mengxue/guwenguanzhi.json"}};
  auto it = inputs.find(book);
  return it == inputs.end() ? std::string() : it->second;
}

}  // namespace

std::vector<std::string> PoetryBookNames() {
  // Books in import order, as ImportPoetry takes them.
  std::vector<std::string> names;
  for (const BookEntry& b : Books()) names.push_back(b.book);
  return names;
}

bool ImportPoetry(const fs::path& corpus, const std::vector<std::string>& onlyBooks,
                  std::ostream& out, ImportFigures& figures, std::string& error) {
  figures = {};
  // Every requested name is checked before anything is read, so an unknown name fails with nothing
  // written.
  for (const std::string& name : onlyBooks) {
    const auto& books = Books();
    if (std::none_of(books.begin(), books.end(),
                     [&](const BookEntry& b) { return name == b.book; })) {
      error = "unknown book " + name;
      return false;
    }
  }
  std::error_code ec;
  if (!fs::is_directory(corpus, ec)) {
    error = corpus.string() + " is not a folder";
    return false;
  }
  // Total bytes for the progress bar: the sizes of the inputs of the books
  // taken (folders counted whole, so the bar is a guide).
  uint64_t totalBytes = 0;
  // Sizes are gathered only when progress is shown. For a folder, only regular files directly
  // inside count, so the total is approximate.
  if (Progress::Enabled()) {
    for (const BookEntry& book : Books()) {
      if (!onlyBooks.empty() &&
          std::find(onlyBooks.begin(), onlyBooks.end(), book.book) == onlyBooks.end()) {
        continue;
      }
      const fs::path input = corpus / InputOf(book.book);
      if (fs::is_directory(input, ec)) {
        for (const auto& entry : fs::directory_iterator(input, ec)) {
          if (entry.is_regular_file(ec)) totalBytes += entry.file_size(ec);
        }
      } else {
        totalBytes += fs::file_size(input, ec);
        if (ec) ec.clear();
      }
    }
  }
  Progress progress("importing", 0, totalBytes);
  SourceWriter writer(out, figures);
  Importer importer(corpus, writer, figures, progress);
  for (const BookEntry& book : Books()) {
    // A name repeated in onlyBooks still runs its book once, since selection only tests
    // membership.
    if (!onlyBooks.empty() &&
        std::find(onlyBooks.begin(), onlyBooks.end(), book.book) == onlyBooks.end()) {
      continue;
    }
    // The first failing book stops the import. Pages already written stay in out.
    if (!book.run(importer, error)) return false;
  }
  // Writes any page still held. Each book function normally ends with EndVolume, so this is
  // usually empty.
  writer.EndVolume();
  progress.Finish();
  out.flush();
  // The stream state after the flush catches a write failure at any point, since earlier writes go
  // unchecked.
  if (!out) {
    error = "cannot write the source";
    return false;
  }
  return true;
}
