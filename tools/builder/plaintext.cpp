// Importing plain text files.
//
// Layout: ROOT/category/book/volume.txt, or one level less, ROOT/book/
// volume.txt, where the category is named after ROOT itself. The folder
// names give the category and book, a file's name without ".txt" its
// volume; each level is taken in the natural order of its names (卷2 before
// 卷10). A layout that mixes the two depths, a .txt file outside a book
// folder and a folder inside a book folder are errors; other files are
// reported and left out.
//
// Text: UTF-8 (a byte order mark is dropped), also UTF-16 with a byte order
// mark; a file in GB18030, Big5 or Shift_JIS is recognised and converted
// when exactly one of them reads it as plausible text (its characters are
// largely the common characters and punctuation of Chinese or Japanese
// text, where a wrong reading gives rare characters), and refused with its
// name otherwise. Never is a file read in a wrong encoding.
//
// Pages: a form feed (U+000C) ends a page, a page-marker line starts one. A
// page-marker line is "<pb>" or "<pb:LABEL>" alone on its line (white space
// around it allowed); LABEL (1 to 32 characters, no '>') becomes the page's
// label. A file without either is cut into pages of about 400 characters,
// a paragraph that does not fit starting the next page (and one longer
// than a page running over several). Each line that is not empty is one
// paragraph. More than 65,535 pages in one file is an error.
#include "plaintext.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef MORVANE_HAVE_ICONV
#include <iconv.h>
#endif

#include "importwriter.h"
#include "progress.h"
#include "source.h"
#include "textutil.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kPageCharacters = 400;

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\f");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\f");
  return text.substr(first, last - first + 1);
}

// ---------------------------------------------------------------- encodings

#ifdef MORVANE_HAVE_ICONV
// The whole of bytes in the encoding, strictly: false at the first byte
// sequence the encoding does not have.
bool Convert(const char* encoding, std::string_view bytes, std::string& utf8) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  utf8.assign(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* out = utf8.data();
  size_t outLeft = utf8.size();
  bool good = true;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) continue;
    if (errno != E2BIG) {
      good = false;
      break;
    }
    const size_t used = utf8.size() - outLeft;
    utf8.resize(utf8.size() * 2);
    out = utf8.data() + used;
    outLeft = utf8.size() - used;
  }
  iconv_close(cd);
  utf8.resize(utf8.size() - outLeft);
  return good && IsUtf8(utf8);
}
#endif

// Characters that make up much of any Chinese or Japanese text: the most
// frequent characters of classical and modern Chinese (in both forms), the
// common punctuation, and in a Japanese reading the kana. A wrong reading of
// the bytes yields characters from all over the character set instead (GB
// 2312 has kana where Big5 has common characters, so kana count only for
// Shift_JIS).
constexpr std::u16string_view kCommon =
    u"之不也而以其子曰人者於有爲為一無所此何大是天王乎與公言下上道君若則故能夫可民吾三二國事自知"
    u"行得心見中時生矣焉乃文聞必今日相使臣出後年成然至百十月如將我于为与国无这个们来说时后对过么没"
    u"还发的了在你他她那就都和要会到着山水之來來見長東西南北四五六七八九千萬万己己名高又去"
    u"。、，：；？！「」『』（）《》〈〉・　";

bool IsCommon(char16_t c, bool japanese) {
  if (japanese && c >= 0x3041 && c <= 0x30FA) return true;  // kana
  return kCommon.find(c) != std::u16string_view::npos;
}

// The share of common characters among the text's characters beyond ASCII.
double CommonShare(std::string_view utf8, bool japanese) {
  std::u16string wide;
  if (!Utf8ToUtf16(utf8, wide)) return 0;
  size_t all = 0, common = 0;
  for (char16_t c : wide) {
    if (c < 0x80 || (c >= 0xDC00 && c <= 0xDFFF)) continue;
    ++all;
    if (IsCommon(c, japanese)) ++common;
  }
  return all == 0 ? 0 : double(common) / double(all);
}

}  // namespace

bool DecodeTextFile(std::string_view bytes, const std::string& fileName, std::string& utf8,
                    std::string& encoding, std::string& error) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsUtf8(bytes)) {
    utf8.assign(bytes);
    encoding = "UTF-8";
    return true;
  }
#ifdef MORVANE_HAVE_ICONV
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    if (Convert("UTF-16", bytes, utf8)) {
      encoding = "UTF-16";
      return true;
    }
    error = fileName + ": starts like UTF-16 text but is not";
    return false;
  }
  // A wrong reading of the bytes, too, can succeed (GB18030 has a character
  // for almost any byte pair): the reading whose text is made of common
  // characters wins, when it is clearly ahead.
  struct Reading {
    const char* name;
    const char* iconvName;
    std::string text;
    double share = -1;
  };
  Reading readings[] = {{"GB18030", "GB18030", {}}, {"Big5", "CP950", {}},
                        {"Shift_JIS", "CP932", {}}};
  for (Reading& reading : readings) {
    if (Convert(reading.iconvName, bytes, reading.text)) {
      reading.share = CommonShare(reading.text, reading.name == std::string_view("Shift_JIS"));
    }
  }
  std::sort(std::begin(readings), std::end(readings),
            [](const Reading& a, const Reading& b) { return a.share > b.share; });
  if (readings[0].share < 0) {
    error = fileName + ": not UTF-8, GB18030, Big5 or Shift_JIS text";
    return false;
  }
  if (readings[0].share >= 0.15 && readings[0].share >= 3 * std::max(readings[1].share, 0.0)) {
    utf8 = std::move(readings[0].text);
    encoding = readings[0].name;
    return true;
  }
  std::string candidates;
  for (const Reading& reading : readings) {
    if (reading.share < 0) continue;
    candidates += candidates.empty() ? "" : ", ";
    candidates += reading.name;
  }
  error = fileName + ": not UTF-8, and which encoding it is cannot be told (it reads as " +
          candidates + "); convert it to UTF-8 first";
  return false;
#else
  error = fileName + ": not UTF-8 text (this build reads UTF-8 only); convert it to UTF-8 first";
  return false;
#endif
}

namespace {

// ---------------------------------------------------------------- layout

// Names in natural order: runs of digits compare by their value.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9';
    const bool db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      std::string_view na(a.data() + i, ei - i), nb(b.data() + j, ej - j);
      while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei, j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i, ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;
}

struct Entries {
  std::vector<fs::path> folders, texts, others;
};

bool List(const fs::path& folder, Entries& entries, std::string& error) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (entry.is_directory(ec)) {
      entries.folders.push_back(entry.path());
    } else if (entry.path().extension() == ".txt") {
      entries.texts.push_back(entry.path());
    } else {
      entries.others.push_back(entry.path());
    }
  }
  if (ec) {
    error = "cannot read the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  for (auto* list : {&entries.folders, &entries.texts, &entries.others}) {
    std::sort(list->begin(), list->end(), [](const fs::path& a, const fs::path& b) {
      return NaturalLess(a.filename().string(), b.filename().string());
    });
  }
  return true;
}

struct BookFolder {
  std::string category;
  fs::path folder;
  std::vector<fs::path> volumes;
};

std::string NameOf(const fs::path& path) { return path.filename().string(); }

bool ReadBook(const std::string& category, const fs::path& folder, std::vector<BookFolder>& books,
              std::vector<std::string>& warnings, std::string& error) {
  Entries entries;
  if (!List(folder, entries, error)) return false;
  if (!entries.folders.empty()) {
    error = entries.folders.front().string() +
            ": a folder inside a book folder (the layout is ROOT/category/book/volume.txt)";
    return false;
  }
  for (const fs::path& other : entries.others) {
    warnings.push_back(other.string() + ": not a .txt file, left out");
  }
  if (entries.texts.empty()) {
    warnings.push_back(folder.string() + ": a book folder without .txt files, left out");
    return true;
  }
  books.push_back({category, folder, std::move(entries.texts)});
  return true;
}

// ---------------------------------------------------------------- pages

class VolumePages {
 public:
  VolumePages(const std::string& fileName, std::vector<SourcePage>& pages, std::string& error)
      : file_(fileName), pages_(pages), error_(error) {}

  bool Read(std::string_view text) {
    pages_.clear();
    page_ = SourcePage{};
    // First pass: whether the file marks its pages at all.
    bool marked = text.find('\f') != std::string_view::npos;
    ForEachLine(text, [&](std::string_view line) {
      marked = marked || IsMarker(Trim(line), nullptr);
      return true;
    });
    marked_ = marked;
    line_ = 0;
    if (!ForEachLine(text, [&](std::string_view line) { return Line(line); })) return false;
    // A form feed ends a page: one at the end of the file starts none.
    if ((seenMarker_ && !afterFeed_) || !page_.body.empty()) pages_.push_back(std::move(page_));
    if (pages_.empty()) pages_.emplace_back();
    int number = 0;
    for (SourcePage& page : pages_) page.pageNumber = ++number;
    return true;
  }

 private:
  template <typename F>
  bool ForEachLine(std::string_view text, F&& f) {
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(from, end - from);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++line_;
      if (!f(line)) return false;
      from = end + 1;
    }
    return true;
  }

  static bool IsMarker(std::string_view line, std::string* label) {
    if (line == "<pb>") {
      if (label) label->clear();
      return true;
    }
    if (line.size() < 6 || line.substr(0, 4) != "<pb:" || line.back() != '>') return false;
    const std::string_view inside = line.substr(4, line.size() - 5);
    if (inside.empty() || inside.find('>') != std::string_view::npos) return false;
    if (label) label->assign(inside);
    return true;
  }

  bool Fail(const std::string& what) {
    error_ = file_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  bool NewPage(std::string label) {
    if (seenMarker_ || !page_.body.empty()) pages_.push_back(std::move(page_));
    if (pages_.size() >= static_cast<size_t>(kMaxPageNumber)) {
      return Fail("more than " + WithThousands(kMaxPageNumber) +
                  " pages: too large for one volume");
    }
    seenMarker_ = true;
    afterFeed_ = false;
    page_ = SourcePage{};
    page_.label = std::move(label);
    used_ = 0;
    return true;
  }

  bool Line(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
      const auto b = static_cast<unsigned char>(line[i]);
      // C0 but tab and form feed, DEL, and C1 (U+0080..U+009F): the source
      // refuses them.
      const bool c1 = b == 0xC2 && i + 1 < line.size() &&
                      static_cast<unsigned char>(line[i + 1]) < 0xA0;
      if ((b < 0x20 && b != '\t' && b != '\f') || b == 0x7F || c1) {
        return Fail("the line holds a control character");
      }
    }
    std::string label;
    if (IsMarker(Trim(line), &label)) {
      std::u16string wide;
      Utf8ToUtf16(label, wide);
      if (wide.size() > static_cast<size_t>(kMaxPageLabelLength) ||
          label.find('\t') != std::string::npos) {
        return Fail("a page label longer than " + std::to_string(kMaxPageLabelLength) +
                    " characters or holding a tab");
      }
      return NewPage(std::move(label));
    }
    // Form feeds cut the line into pieces on successive pages.
    size_t from = 0;
    while (true) {
      const size_t feed = line.find('\f', from);
      const std::string_view piece =
          Trim(line.substr(from, feed == std::string_view::npos ? std::string_view::npos
                                                                 : feed - from));
      if (!piece.empty() && !Paragraph(piece)) return false;
      if (feed == std::string_view::npos) break;
      if (!NewPage({})) return false;
      afterFeed_ = true;
      from = feed + 1;
    }
    return true;
  }

  bool Paragraph(std::string_view text) {
    if (marked_) {
      page_.body.push_back({false, {{std::string(text), false, false}}});
      return true;
    }
    // Pages of about kPageCharacters characters.
    size_t count = CodePointCount(text);
    while (true) {
      if (used_ > 0 && used_ + count > kPageCharacters) {
        pages_.push_back(std::move(page_));
        if (pages_.size() >= static_cast<size_t>(kMaxPageNumber)) {
          return Fail("more than " + WithThousands(kMaxPageNumber) +
                      " pages: too large for one volume");
        }
        page_ = SourcePage{};
        used_ = 0;
      }
      if (count <= kPageCharacters) {
        page_.body.push_back({false, {{std::string(text), false, false}}});
        used_ += count;
        return true;
      }
      const size_t cut = OffsetAfterCodePoints(text, kPageCharacters);
      page_.body.push_back({false, {{std::string(text.substr(0, cut)), false, false}}});
      used_ = kPageCharacters;
      text.remove_prefix(cut);
      count -= kPageCharacters;
    }
  }

  const std::string& file_;
  std::vector<SourcePage>& pages_;
  std::string& error_;
  int64_t line_ = 0;
  bool marked_ = false;      // the file has form feeds or marker lines
  bool seenMarker_ = false;  // a page has been started by one
  bool afterFeed_ = false;   // ... by a form feed
  size_t used_ = 0;          // characters on the page (unmarked files)
  SourcePage page_;
};

bool ReadFileBytes(const fs::path& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  // At once by its size: an istreambuf_iterator took 5 % of an import.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  if (size < 0 || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool ImportPlainText(const fs::path& root, std::ostream& out, PlainTextFigures& figures,
                     std::vector<std::string>& warnings, std::string& error) {
  figures = {};
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    error = root.string() + ": no such folder";
    return false;
  }
  Entries top;
  if (!List(root, top, error)) return false;
  if (!top.texts.empty()) {
    error = top.texts.front().string() +
            ": a volume file outside a book folder (the layout is ROOT/category/book/volume.txt "
            "or ROOT/book/volume.txt)";
    return false;
  }
  for (const fs::path& other : top.others) {
    warnings.push_back(other.string() + ": not a .txt file, left out");
  }
  // The depth: folders of .txt files directly under ROOT are books.
  std::vector<BookFolder> books;
  fs::path absoluteRoot = fs::absolute(root).lexically_normal();
  if (!absoluteRoot.has_filename()) absoluteRoot = absoluteRoot.parent_path();
  const std::string rootName = NameOf(absoluteRoot);
  int depth = 0;  // 2: ROOT/book/volume.txt, 3: ROOT/category/book/volume.txt
  for (const fs::path& folder : top.folders) {
    Entries inside;
    if (!List(folder, inside, error)) return false;
    const int here = !inside.texts.empty() ? 2 : !inside.folders.empty() ? 3 : 0;
    if (here == 0) {
      warnings.push_back(folder.string() + ": an empty folder, left out");
      continue;
    }
    if (here == 2 && !inside.folders.empty()) {
      error = folder.string() + ": holds both volume files and folders";
      return false;
    }
    if (depth != 0 && here != depth) {
      error = folder.string() +
              ": the layout mixes ROOT/book/volume.txt and ROOT/category/book/volume.txt";
      return false;
    }
    depth = here;
    if (here == 2) {
      if (!ReadBook(rootName, folder, books, warnings, error)) return false;
    } else {
      for (const fs::path& other : inside.others) {
        warnings.push_back(other.string() + ": not a .txt file, left out");
      }
      for (const fs::path& book : inside.folders) {
        if (!ReadBook(NameOf(folder), book, books, warnings, error)) return false;
      }
    }
  }
  if (books.empty()) {
    error = root.string() + ": no volume files (the layout is ROOT/category/book/volume.txt or "
                            "ROOT/book/volume.txt)";
    return false;
  }

  uint64_t totalBytes = 0;
  for (const BookFolder& book : books) {
    for (const fs::path& volume : book.volumes) {
      const auto size = fs::file_size(volume, ec);
      if (!ec) totalBytes += size;
    }
  }
  Progress progress("importing", 0, totalBytes);
  std::string bytes, text, encoding, lines;
  std::vector<SourcePage> pages;
  for (const BookFolder& book : books) {
    for (const std::string& name : {book.category, NameOf(book.folder)}) {
      if (!IsUtf8(name)) {
        error = book.folder.string() + ": a folder name that is not UTF-8";
        return false;
      }
    }
    const std::string category = CatalogName(book.category, "category name", warnings);
    const std::string bookName =
        CatalogName(NameOf(book.folder), book.folder.string() + ": book name", warnings);
    ++figures.books;
    for (const fs::path& volume : book.volumes) {
      if (!ReadFileBytes(volume, bytes, error)) return false;
      ++figures.filesRead;
      figures.bytesRead += bytes.size();
      if (!DecodeTextFile(bytes, volume.string(), text, encoding, error)) return false;
      if (encoding != "UTF-8") {
        ++figures.filesConverted;
        warnings.push_back(volume.string() + ": read as " + encoding);
      }
      if (!VolumePages(volume.string(), pages, error).Read(text)) return false;
      if (!IsUtf8(volume.stem().string())) {
        error = volume.string() + ": a file name that is not UTF-8";
        return false;
      }
      const std::string volumeName =
          CatalogName(volume.stem().string(), volume.string() + ": volume name", warnings);
      ++figures.volumes;
      lines.clear();
      for (const SourcePage& page : pages) {
        figures.characters += AppendSourceLine(lines, category, bookName, volumeName, page);
        ++figures.pages;
      }
      out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
      progress.Update(figures.filesRead, figures.bytesRead);
    }
  }
  progress.Finish();
  out.flush();
  if (!out) {
    error = "cannot write the source";
    return false;
  }
  return true;
}
