// Importing texts of the Kanseki Repository (Kanripo).
//
// A text is a folder holding Readme.org and one volume file ID_NNN.txt per
// volume (卷; _000 holds front matter), in the "mandoku" plain-text form.
// The mapping into the collection source:
//
//   category  the catalogue's branch and class joined as "經部・四書類": the
//             catalog has three levels and the volumes and books need two, so
//             the catalogue's two upper levels share the first. The branch
//             stays in the name, and since the texts are imported in order of
//             their IDs (KR1h... after KR1a...), a branch's classes stand
//             together. The names come from the catalogue's overview file
//             (--catalog); without it the branch comes from the ID (KR1 經部
//             ... KR6 佛部) and the class from the last "#+PROPERTY: CAT"
//             item of the first text of the class that has one, else from
//             the ID (KR1h).
//   book      the volume files' #+TITLE (else Readme.org's, before " / ");
//             when several texts imported together have the same title, each
//             adds its edition: 論語（四部叢刊）, the edition named by
//             Readme.org's 版本 table where it has one, else by its
//             BASEEDITION code; texts still alike add their ID.
//   volume    one file, named by the first entry of Readme.org's table of
//             contents that links it (〈學而〉第一), unless that entry is only
//             the title and the number (論語 1); else 卷首 for _000 and 卷一,
//             卷二 ... by the file's number.
//   page      the text from one <pb:ID_EDITION_NNN-LEAFSIDE> marker to the
//             next; its label is LEAFSIDE ("1a", without the "NNN-" of its
//             own volume). Text before a volume's first marker is a page
//             without label. Pages are numbered 1, 2, ... in each volume.
//
// Inside a volume file:
//   "#+KEY: value" lines are properties and "#" lines comments: no text;
//   a line starting with stars and a space ("** 學而") is a heading (a
//     heading holding a note or a missing character becomes a paragraph);
//   an empty line ends a paragraph; lines of text otherwise run on, so that
//     a phrase broken over two lines is still one phrase;
//   "¶" marks the end of an original line and is dropped;
//   "(first/second)" is a note in two small columns, read first then second:
//     one annotation; notes with only line ends between them are one note
//     (a note continued over several lines); a note is closed on its line;
//   "&KR0858;" is a character Unicode lacks: a glyph run of that name;
//   another "<...>" marker is reported and left out; a "/" outside a note is
//     reported and kept as text.
// Errors, each naming the file and line: a "<" or "(" not closed on its line,
// a ")" without "(", a page marker inside a note, a "&" that starts no
// entity, text that is not UTF-8 or holds control characters, text before
// any #+TITLE (not a Kanripo volume), more than 65,535 pages in one volume.
#include "kanripo.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "importwriter.h"
#include "progress.h"
#include "textutil.h"
#include "collection/catalog.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPilcrow = "\xC2\xB6";  // ¶

std::string Where(const std::string& file, int64_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

// The offset of the first byte that is not part of valid UTF-8 text, or
// starts a control character other than tab, line feed and carriage return
// (C1 controls and DEL included: the source refuses them); text.size() when
// there is none. (One pass over the file: checking line by
// line cost a tenth of an import.)
size_t FirstBadByte(std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const auto* p = begin;
  while (p < end) {
    if (*p >= 0x20 && *p < 0x7F) {
      ++p;
      continue;
    }
    if (*p == 0x7F || (*p == 0xC2 && end - p > 1 && p[1] < 0xA0)) break;
    if (*p < 0x20) {
      if (*p != '\t' && *p != '\n' && *p != '\r') break;
      ++p;
      continue;
    }
    size_t n = 0;
    if (*p >= 0xC2 && *p <= 0xDF) {
      n = 1;
    } else if (*p >= 0xE0 && *p <= 0xEF) {
      n = 2;
    } else if (*p >= 0xF0 && *p <= 0xF4) {
      n = 3;
    } else {
      break;
    }
    if (static_cast<size_t>(end - p) <= n) break;
    if (!IsUtf8(std::string_view(reinterpret_cast<const char*>(p), n + 1))) break;
    p += n + 1;
  }
  return static_cast<size_t>(p - begin);
}

bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---------------------------------------------------------------- a volume

class VolumeReader {
 public:
  VolumeReader(const std::string& fileName, int volumeNumber, KanripoVolume& volume,
               std::vector<std::string>& warnings, std::string& error)
      : file_(fileName),
        volumeNumber_(volumeNumber),
        volume_(volume),
        warnings_(warnings),
        error_(error) {}

  bool Read(std::string_view bytes) {
    volume_ = {};
    if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    page_ = SourcePage{};
    page_.line = 1;
    const size_t bad = FirstBadByte(bytes);
    size_t from = 0;
    while (from < bytes.size() || (from == 0 && bytes.empty())) {
      size_t end = bytes.find('\n', from);
      if (end == std::string_view::npos) end = bytes.size();
      ++line_;
      std::string_view text = bytes.substr(from, end - from);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (bad < end) {
        const auto b = static_cast<unsigned char>(bytes[bad]);
        const bool control =
            b < 0x20 || b == 0x7F ||
            (b == 0xC2 && bad + 1 < bytes.size() && static_cast<unsigned char>(bytes[bad + 1]) >= 0x80 &&
             static_cast<unsigned char>(bytes[bad + 1]) < 0xA0);
        return control ? Fail(line_, "the line holds a control character")
                       : Fail(line_, "not UTF-8 text (is this a Kanripo volume?)");
      }
      if (!Line(text)) return false;
      from = end + 1;
      if (end == bytes.size()) break;
    }
    EndParagraph();
    // A page without marker before the first one is kept only when it holds
    // text; a marked page is kept even empty (a blank leaf).
    if (marked_ || !page_.body.empty()) volume_.pages.push_back(std::move(page_));
    if (!titled_) return Fail(1, "not a Kanripo volume: it has no #+TITLE line");
    NumberPages();
    return true;
  }

 private:
  bool Fail(int64_t line, const std::string& what) {
    error_ = Where(file_, line) + what;
    return false;
  }
  void Warn(const std::string& what) { warnings_.push_back(Where(file_, line_) + what); }

  bool Line(std::string_view text) {
    if (text.find('\r') != std::string_view::npos) {
      return Fail(line_, "the line holds a control character");
    }
    if (StartsWith(text, "#+")) return Property(text.substr(2));
    if (StartsWith(text, "#")) return true;  // a comment
    if (Trim(text).empty()) {
      EndParagraph();
      return true;
    }
    if (!titled_) return Fail(line_, "text before any #+TITLE line: not a Kanripo volume");
    size_t stars = 0;
    while (stars < text.size() && text[stars] == '*') ++stars;
    if (stars > 0 && stars < text.size() && text[stars] == ' ') {
      EndParagraph();
      heading_ = true;
      if (!Inline(Trim(text.substr(stars)))) return false;
      EndParagraph();
      return true;
    }
    return Inline(text);
  }

  bool Property(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view key = text.substr(0, colon);
    const std::string_view value = Trim(text.substr(colon + 1));
    if (key == "TITLE") {
      if (!titled_) volume_.title = std::string(value);
      titled_ = true;
    } else if (key == "PROPERTY") {
      const size_t space = value.find_first_of(" \t");
      const std::string_view name = value.substr(0, space);
      const std::string_view item =
          space == std::string_view::npos ? std::string_view() : Trim(value.substr(space));
      if (name == "BASEEDITION" && volume_.edition.empty()) volume_.edition = std::string(item);
      if (name == "CAT" && volume_.category.empty()) volume_.category = std::string(item);
    }
    return true;
  }

  // The text of one line: markers, notes, entities and plain text.
  bool Inline(std::string_view text) {
    bool inNote = false;
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '<') {
        const size_t end = text.find('>', i);
        if (end == std::string_view::npos) {
          return Fail(line_, "a marker opened with < is not closed on its line");
        }
        const std::string_view marker = text.substr(i + 1, end - i - 1);
        if (StartsWith(marker, "pb:")) {
          if (inNote) return Fail(line_, "a page marker inside a note");
          if (!PageBreak(marker.substr(3))) return false;
        } else {
          Warn("unknown marker <" + std::string(marker) + "> left out");
        }
        i = end + 1;
      } else if (c == '(') {
        if (inNote) return Fail(line_, "a note opened inside a note");
        inNote = true;
        ++i;
      } else if (c == ')') {
        if (!inNote) return Fail(line_, "a ) without a ( before it on its line");
        inNote = false;
        ++i;
      } else if (c == '/' && inNote) {
        ++i;  // the second column follows the first
      } else if (c == '&') {
        size_t end = i + 1;
        while (end < text.size() && end - i <= static_cast<size_t>(kMaxPageLabelLength) &&
               IsNameByte(text[end])) {
          ++end;
        }
        if (end == i + 1 || end >= text.size() || text[end] != ';') {
          return Fail(line_, "a & that starts no entity such as &KR0858;");
        }
        AddGlyph(std::string(text.substr(i + 1, end - i - 1)), inNote);
        i = end + 1;
      } else if (StartsWith(text.substr(i), kPilcrow)) {
        i += kPilcrow.size();
      } else {
        size_t end = i + 1;
        while (end < text.size()) {
          const char d = text[end];
          if (d == '<' || d == '(' || d == ')' || d == '&' || (d == '/' && inNote) ||
              (d == kPilcrow[0] && StartsWith(text.substr(end), kPilcrow))) {
            break;
          }
          ++end;
        }
        const std::string_view plain = text.substr(i, end - i);
        if (!inNote && plain.find('/') != std::string_view::npos) {
          Warn("a / outside a note, kept as text");
        }
        AddText(plain, inNote);
        i = end;
      }
    }
    if (inNote) return Fail(line_, "a note opened with ( is not closed on its line");
    return true;
  }

  bool PageBreak(std::string_view marker) {
    const bool plain =
        !marker.empty() && marker.size() <= 64 &&
        std::none_of(marker.begin(), marker.end(), [](char c) {
          return c == ' ' || c == '\t' || c == '<' || static_cast<unsigned char>(c) >= 0x80;
        });
    if (!plain) return Fail(line_, "a broken page marker <pb:" + std::string(marker) + ">");
    std::string_view label = marker.substr(marker.rfind('_') + 1);  // npos + 1 == 0
    const size_t dash = label.find('-');
    if (dash != std::string_view::npos && dash <= 6 && AllDigits(label.substr(0, dash)) &&
        dash + 1 < label.size() && std::stoi(std::string(label.substr(0, dash))) == volumeNumber_) {
      label.remove_prefix(dash + 1);
    }
    if (label.empty() || label.size() > static_cast<size_t>(kMaxPageLabelLength)) {
      return Fail(line_, "a broken page marker <pb:" + std::string(marker) + ">");
    }
    EndParagraph();
    if (marked_ || !page_.body.empty()) volume_.pages.push_back(std::move(page_));
    if (volume_.pages.size() >= static_cast<size_t>(kMaxPageNumber)) {
      return Fail(line_, "more than " + WithThousands(kMaxPageNumber) +
                             " pages: too large for one volume");
    }
    marked_ = true;
    page_ = SourcePage{};
    page_.label = std::string(label);
    page_.line = line_;
    return true;
  }

  SourceParagraph& Paragraph() {
    if (!open_) {
      paragraph_ = SourceParagraph{};
      paragraph_.heading = heading_;
      open_ = true;
    }
    return paragraph_;
  }

  void AddText(std::string_view text, bool note) {
    if (text.empty()) return;
    SourceParagraph& paragraph = Paragraph();
    if (!paragraph.runs.empty() && paragraph.runs.back().annotation == note &&
        !paragraph.runs.back().glyph) {
      paragraph.runs.back().text += text;
      return;
    }
    paragraph.runs.push_back({std::string(text), note, false});
  }

  void AddGlyph(std::string name, bool note) {
    Paragraph().runs.push_back({std::move(name), note, true});
  }

  void EndParagraph() {
    if (open_) {
      // A heading holds one run of main text; one with more is a paragraph.
      if (paragraph_.heading &&
          (paragraph_.runs.size() != 1 || paragraph_.runs[0].annotation)) {
        paragraph_.heading = false;
      }
      if (!paragraph_.runs.empty()) page_.body.push_back(std::move(paragraph_));
    }
    open_ = false;
    heading_ = false;
  }

  void NumberPages() {
    int number = 0;
    for (SourcePage& page : volume_.pages) page.pageNumber = ++number;
  }

  const std::string& file_;
  int volumeNumber_;
  KanripoVolume& volume_;
  std::vector<std::string>& warnings_;
  std::string& error_;
  int64_t line_ = 0;
  bool titled_ = false;
  bool marked_ = false;   // a page marker has been seen
  bool open_ = false;     // paragraph_ is being filled
  bool heading_ = false;  // the line being read is a heading
  SourcePage page_;
  SourceParagraph paragraph_;
};

// ---------------------------------------------------------------- a text

struct VolumeFile {
  int number = 0;
  fs::path path;
};

struct Text {
  std::string id;  // KR1h0004
  fs::path folder;
  std::vector<VolumeFile> files;
  // From Readme.org: its title, edition names by code, volume names by
  // file number.
  std::string readmeTitle;
  std::map<std::string, std::string> editions;
  std::map<int, std::string> contents;
};

// "KR1h0004_001.txt" -> id KR1h0004, number 1.
bool VolumeFileName(const std::string& name, std::string& id, int& number) {
  if (name.size() < 10 || !StartsWith(name, "KR") || name.substr(name.size() - 4) != ".txt") {
    return false;
  }
  const std::string stem = name.substr(0, name.size() - 4);
  const size_t underscore = stem.rfind('_');
  if (underscore == std::string::npos || underscore < 3) return false;
  const std::string digits = stem.substr(underscore + 1);
  if (!AllDigits(digits) || digits.size() > 6) return false;
  id = stem.substr(0, underscore);
  number = std::stoi(digits);
  return std::all_of(id.begin(), id.end(), IsNameByte);
}

bool ReadFile(const fs::path& path, std::string& bytes, std::string& error) {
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

// The volume files of a folder; false with error when the folder holds
// files of two texts.
bool FindVolumes(const fs::path& folder, Text& text, std::string& error) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string id;
    int number = 0;
    if (!VolumeFileName(entry.path().filename().string(), id, number)) continue;
    if (!text.id.empty() && id != text.id) {
      error = folder.string() + ": holds volumes of two texts, " + text.id + " and " + id;
      return false;
    }
    text.id = id;
    text.files.push_back({number, entry.path()});
  }
  if (ec) {
    error = "cannot read the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  std::sort(text.files.begin(), text.files.end(),
            [](const VolumeFile& a, const VolumeFile& b) { return a.number < b.number; });
  text.folder = folder;
  return true;
}

// Readme.org: "#+TITLE: 論語 / SBCK", the 版本 table ("| SBCK |【四部叢刊】 |")
// and the table of contents ("[[file:KR1h0004_001.txt][〈學而〉第一]]").
void ReadReadme(Text& text) {
  std::string bytes, error;
  if (!ReadFile(text.folder / "Readme.org", bytes, error) || !IsUtf8(bytes)) return;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line = Trim(std::string_view(bytes).substr(from, end - from));
    from = end + 1;
    if (StartsWith(line, "#+TITLE:")) {
      std::string_view title = Trim(line.substr(8));
      title = Trim(title.substr(0, title.find(" / ")));
      text.readmeTitle = std::string(title);
    } else if (StartsWith(line, "|")) {
      std::vector<std::string_view> cells;
      size_t start = 1;
      for (size_t bar = line.find('|', start); bar != std::string_view::npos;
           bar = line.find('|', start)) {
        cells.push_back(Trim(line.substr(start, bar - start)));
        start = bar + 1;
      }
      if (cells.size() >= 2 && !cells[0].empty() && !cells[1].empty()) {
        std::string name(cells[1]);
        for (std::string_view bracket : {"【", "】"}) {
          for (size_t at = name.find(bracket); at != std::string::npos; at = name.find(bracket)) {
            name.erase(at, bracket.size());
          }
        }
        if (!name.empty()) text.editions.emplace(std::string(cells[0]), name);
      }
    } else {
      const size_t link = line.find("[[file:");
      if (link == std::string_view::npos) continue;
      const size_t target = link + 7;
      const size_t middle = line.find("][", target);
      const size_t close = line.find("]]", middle == std::string_view::npos ? target : middle);
      if (middle == std::string_view::npos || close == std::string_view::npos) continue;
      std::string_view file = line.substr(target, middle - target);
      file = file.substr(0, file.find("::"));
      std::string id;
      int number = 0;
      if (!VolumeFileName(std::string(file), id, number) || id != text.id) continue;
      const std::string_view name = Trim(line.substr(middle + 2, close - middle - 2));
      if (!name.empty()) text.contents.emplace(number, std::string(name));
    }
  }
}

std::string VolumeName(const Text& text, const std::string& title, int number) {
  const auto it = text.contents.find(number);
  if (it != text.contents.end()) {
    // "論語 1" says no more than the number.
    const std::string& entry = it->second;
    const bool onlyNumber = StartsWith(entry, title + " ") &&
                            AllDigits(std::string_view(entry).substr(title.size() + 1));
    if (!onlyNumber) return entry;
  }
  return number == 0 ? "卷首" : "卷" + ChineseNumeral(number);
}

std::string BranchName(char digit) {
  static const char* kBranches[] = {"經部", "史部", "子部", "集部", "道部", "佛部"};
  if (digit >= '1' && digit <= '6') return kBranches[digit - '1'];
  return std::string("KR") + digit;
}

// "經部・四書類" for an ID such as KR1h0004.
std::string CategoryName(const std::string& id, const std::string& cat,
                         const std::map<std::string, std::string>& classes) {
  const std::string code = id.substr(0, 4);
  const auto it = classes.find(code);
  if (it != classes.end()) return it->second;
  std::string className = code;
  const std::string_view item = Trim(std::string_view(cat).substr(cat.rfind(',') + 1));
  if (!item.empty()) className = std::string(item);
  return BranchName(id.size() > 2 ? id[2] : '?') + "・" + className;
}

uint64_t FolderBytes(const Text& text) {
  uint64_t bytes = 0;
  std::error_code ec;
  for (const VolumeFile& file : text.files) {
    const auto size = fs::file_size(file.path, ec);
    if (!ec) bytes += size;
  }
  return bytes;
}

}  // namespace

bool ReadKanripoVolume(std::string_view bytes, const std::string& fileName, int volumeNumber,
                       KanripoVolume& volume, std::vector<std::string>& warnings,
                       std::string& error) {
  return VolumeReader(fileName, volumeNumber, volume, warnings, error).Read(bytes);
}

bool ReadKanripoCatalog(const fs::path& fileOrFolder, std::map<std::string, std::string>& classes,
                        std::string& error) {
  classes.clear();
  std::error_code ec;
  const fs::path file =
      fs::is_directory(fileOrFolder, ec) ? fileOrFolder / "README.org" : fileOrFolder;
  std::string bytes;
  if (!ReadFile(file, bytes, error)) return false;
  if (!IsUtf8(bytes)) {
    error = file.string() + ": not UTF-8 text";
    return false;
  }
  // "** KR1 經部" names a branch, "*** [[file:KR/KR1a.txt][KR1a 易類]]" a
  // class of the branch above it.
  std::map<std::string, std::string> branches;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line = Trim(std::string_view(bytes).substr(from, end - from));
    from = end + 1;
    if (StartsWith(line, "*** ")) {
      line = Trim(line.substr(4));
      const size_t middle = line.find("][");
      if (middle != std::string_view::npos) {
        line = line.substr(middle + 2);
        line = line.substr(0, line.find("]]"));
      }
      const size_t space = line.find(' ');
      if (space == std::string_view::npos) continue;
      const std::string code(line.substr(0, space));
      if (code.size() != 4 || !StartsWith(code, "KR")) continue;
      const auto branch = branches.find(code.substr(0, 3));
      const std::string branchName =
          branch != branches.end() ? branch->second : BranchName(code[2]);
      classes[code] = branchName + "・" + std::string(Trim(line.substr(space)));
    } else if (StartsWith(line, "** KR")) {
      line = Trim(line.substr(3));
      const size_t space = line.find(' ');
      if (space == 3) branches[std::string(line.substr(0, 3))] = Trim(line.substr(space));
    }
  }
  if (classes.empty()) {
    error = file.string() + ": not the Kanripo catalogue's overview (it names no class such as "
                            "\"*** [[file:KR/KR1a.txt][KR1a 易類]]\")";
    return false;
  }
  return true;
}

bool ImportKanripo(const std::vector<fs::path>& folders, const fs::path& catalog,
                   std::ostream& out, KanripoFigures& figures, std::vector<std::string>& warnings,
                   std::string& error) {
  figures = {};
  std::map<std::string, std::string> classes;
  if (!catalog.empty() && !ReadKanripoCatalog(catalog, classes, error)) return false;

  // The texts: each folder is one, or holds them.
  std::vector<Text> texts;
  std::error_code ec;
  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder, ec)) {
      error = folder.string() + ": no such folder";
      return false;
    }
    Text text;
    if (!FindVolumes(folder, text, error)) return false;
    if (!text.files.empty()) {
      texts.push_back(std::move(text));
      continue;
    }
    std::vector<fs::path> inside;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory(ec) && !StartsWith(name, ".")) inside.push_back(entry.path());
    }
    std::sort(inside.begin(), inside.end());
    size_t found = 0;
    for (const fs::path& sub : inside) {
      Text subText;
      if (!FindVolumes(sub, subText, error)) return false;
      if (subText.files.empty()) {
        error = sub.string() + ": not a Kanripo text (no volume files such as KR1h0004_001.txt)";
        return false;
      }
      texts.push_back(std::move(subText));
      ++found;
    }
    if (found == 0) {
      error = folder.string() +
              ": not a Kanripo text (no volume files such as KR1h0004_001.txt) and no folder "
              "of such texts";
      return false;
    }
  }
  // Catalogue order, which keeps each class (and branch) together.
  std::sort(texts.begin(), texts.end(),
            [](const Text& a, const Text& b) { return a.id < b.id; });
  for (size_t i = 1; i < texts.size(); ++i) {
    if (texts[i].id == texts[i - 1].id) {
      error = "the text " + texts[i].id + " is given twice: " + texts[i - 1].folder.string() +
              " and " + texts[i].folder.string();
      return false;
    }
  }

  uint64_t totalBytes = 0;
  for (Text& text : texts) {
    ReadReadme(text);
    totalBytes += FolderBytes(text);
  }
  Progress progress("importing", 0, totalBytes);

  // Each text's volumes are read before its lines are written, since its
  // book name may need the edition; the titles of all texts are needed
  // first to know which books come in several editions.
  struct Book {
    std::string title, edition, category;
  };
  std::vector<Book> books(texts.size());
  std::string bytes;
  for (size_t t = 0; t < texts.size(); ++t) {
    // The title and properties stand in the first volume's head.
    KanripoVolume head;
    std::vector<std::string> ignored;
    std::string headError;
    const fs::path& first = texts[t].files.front().path;
    if (!ReadFile(first, bytes, error)) return false;
    const size_t textStart = bytes.find("\n<");  // the head is what comes before
    ReadKanripoVolume(std::string_view(bytes).substr(0, textStart), first.string(),
                      texts[t].files.front().number, head, ignored, headError);
    books[t].title = head.title.empty() ? texts[t].readmeTitle : head.title;
    if (books[t].title.empty()) books[t].title = texts[t].id;
    books[t].edition = head.edition;
    books[t].category = head.category;
  }
  // A class is named alike for all its texts (a text without CAT takes the
  // name another text of its class gives), so that it stays one category.
  std::map<std::string, std::string> catOfClass;
  for (size_t t = 0; t < texts.size(); ++t) {
    if (!books[t].category.empty()) catOfClass.emplace(texts[t].id.substr(0, 4), books[t].category);
  }
  std::map<std::string, int> titleCount;
  for (const Book& book : books) ++titleCount[book.title];
  std::vector<std::string> bookNames(texts.size());
  std::map<std::string, int> nameCount;
  for (size_t t = 0; t < texts.size(); ++t) {
    std::string name = books[t].title;
    if (titleCount[name] > 1) {
      const auto edition = texts[t].editions.find(books[t].edition);
      const std::string editionName = edition != texts[t].editions.end() ? edition->second
                                      : books[t].edition.empty()         ? texts[t].id
                                                                         : books[t].edition;
      name += "（" + editionName + "）";
    }
    bookNames[t] = name;
    ++nameCount[name];
  }
  for (size_t t = 0; t < texts.size(); ++t) {
    if (nameCount[bookNames[t]] > 1) bookNames[t] = books[t].title + "（" + texts[t].id + "）";
  }

  std::string lines;
  for (size_t t = 0; t < texts.size(); ++t) {
    const Text& text = texts[t];
    const std::string category =
        CatalogName(CategoryName(text.id, catOfClass[text.id.substr(0, 4)], classes),
                    "category", warnings);
    const std::string book =
        CatalogName(bookNames[t], text.folder.string() + ": book name", warnings);
    ++figures.books;
    std::set<std::string> volumeNames;
    for (const VolumeFile& file : text.files) {
      if (!ReadFile(file.path, bytes, error)) return false;
      ++figures.filesRead;
      figures.bytesRead += bytes.size();
      KanripoVolume volume;
      if (!ReadKanripoVolume(bytes, file.path.string(), file.number, volume, warnings, error)) {
        return false;
      }
      std::string volumeName = CatalogName(VolumeName(text, books[t].title, file.number),
                                           file.path.string() + ": volume name", warnings);
      // Two files of one name would be one volume.
      if (!volumeNames.insert(volumeName).second) {
        volumeName = CatalogName(volumeName + " " + std::to_string(file.number),
                                 file.path.string() + ": volume name", warnings);
        volumeNames.insert(volumeName);
      }
      if (volume.pages.empty()) {
        // A volume without text still stands in the catalog, with one
        // empty page.
        volume.pages.emplace_back().pageNumber = 1;
      }
      ++figures.volumes;
      lines.clear();
      for (const SourcePage& page : volume.pages) {
        figures.characters += AppendSourceLine(lines, category, book, volumeName, page);
        ++figures.pages;
      }
      out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
      progress.Update(figures.filesRead, figures.bytesRead);
    }
  }
  if (texts.empty()) {
    error = "no texts given";
    return false;
  }
  progress.Finish();
  out.flush();
  if (!out) {
    error = "cannot write the source";
    return false;
  }
  return true;
}
