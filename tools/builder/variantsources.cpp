// The variant sources besides Unihan.
//
// OpenCC (Debian libopencc-data, Apache-2.0): the character tables
// STCharacters, TSCharacters, JPVariants(+Rev), JPShinjitaiCharacters,
// TWVariants(+Rev) and HKVariants(+Rev). Each entry maps one character to one
// or more; every value is paired with its key (a one-to-many entry such as
// 両 -> 兩 輛 gives two pairs). The text form, one entry a line:
//
//   line  = key TAB value *(SP value)
//
// KANJIDIC2 (Debian kanjidic-xml, EDRDG licence, CC BY-SA): only what a
// <character> element says about variants is read:
//
//   <literal>C</literal>                      the character
//   <cp_value cp_type="T">V</cp_value>        its code V in the set T
//   <variant var_type="T">V</variant>         a variant: the character whose
//                                             code in T is V (T = ucs: V is
//                                             the code point in hexadecimal)
//
// The user's table ("--extra FILE"), UTF-8:
//
//   file    = *(line LF)
//   line    = *(char / U+XXXX / white) ["#" comment]
//
// Each line is one group: its characters, written as themselves or as U+
// and four to six hexadecimal digits, with or without spaces between them.
// '#' starts a comment to the end of the line; a line with fewer than two
// different characters adds nothing. Its groups join the other sources'
// like any pair: a character already in a group brings that group along.
#include "variantsources.h"

#ifdef MORVANE_HAVE_OPENCC
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>
#endif
#ifdef MORVANE_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "text/codeconverter.h"

namespace fs = std::filesystem;

namespace {

// The code points of UTF-8 text; false when it is not UTF-8.
bool CodePoints(std::string_view utf8, std::u32string& out) {
  std::u16string units;
  out.clear();
  if (!Utf8ToUtf16(utf8, units)) return false;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return true;
}

// The single character of a text, or 0 when it holds none or several.
char32_t SingleCharacter(std::string_view utf8) {
  std::u32string points;
  if (!CodePoints(utf8, points) || points.size() != 1) return 0;
  return points[0];
}

void AddEntry(std::string_view key, const std::vector<std::string_view>& values,
              std::vector<VariantPair>& pairs) {
  const char32_t from = SingleCharacter(key);
  if (from == 0) return;  // a phrase
  for (std::string_view value : values) {
    const char32_t to = SingleCharacter(value);
    if (to != 0 && to != from) pairs.emplace_back(from, to);
  }
}

bool ReadBytes(const fs::path& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

bool ParseHex(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value <= 0x10FFFF;
}

}  // namespace

const std::vector<std::string>& OpenCCTableNames() {
  static const std::vector<std::string> names = {
      "STCharacters", "TSCharacters",  "JPVariants", "JPVariantsRev", "JPShinjitaiCharacters",
      "TWVariants",   "TWVariantsRev", "HKVariants", "HKVariantsRev"};
  return names;
}

bool OpenCCTextPairs(std::string_view text, std::vector<VariantPair>& pairs, std::string& error) {
  size_t at = 0;
  size_t lineNumber = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::u32string check;
    if (!CodePoints(line, check)) {
      error = "line " + std::to_string(lineNumber) + " is not UTF-8";
      return false;
    }
    std::vector<std::string_view> values;
    std::string_view rest = line.substr(tab + 1);
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      if (space != 0) values.push_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    AddEntry(line.substr(0, tab), values, pairs);
  }
  return true;
}

bool ReadOpenCCTable(const fs::path& folder, const std::string& name,
                     std::vector<VariantPair>& pairs, bool& found, std::string& error) {
  found = false;
  std::error_code ec;
  const fs::path text = folder / (name + ".txt");
  if (fs::is_regular_file(text, ec)) {
    found = true;
    std::string bytes;
    if (!ReadBytes(text, bytes, error)) return false;
    if (!OpenCCTextPairs(bytes, pairs, error)) {
      error = text.string() + ": " + error;
      return false;
    }
    return true;
  }
  const fs::path compiled = folder / (name + ".ocd2");
  if (!fs::is_regular_file(compiled, ec)) return true;
#ifdef MORVANE_HAVE_OPENCC
  found = true;
  std::FILE* file = std::fopen(compiled.string().c_str(), "rb");
  if (!file) {
    error = "cannot open " + compiled.string();
    return false;
  }
  try {
    const opencc::MarisaDictPtr dict = opencc::MarisaDict::NewFromFile(file);
    std::fclose(file);
    file = nullptr;
    for (const auto& entry : *dict->GetLexicon()) {
      const std::vector<std::string> values = entry->Values();
      std::vector<std::string_view> views(values.begin(), values.end());
      AddEntry(entry->Key(), views, pairs);
    }
  } catch (const std::exception& e) {
    if (file) std::fclose(file);
    error = compiled.string() + ": cannot read the OpenCC table (" + e.what() + ")";
    return false;
  }
  return true;
#else
  // Builds without libopencc (the Windows cross build) read the text form.
  found = true;
  error = compiled.string() +
          ": this morvane-build reads no compiled OpenCC tables; convert it first "
          "(opencc_dict -i " +
          name + ".ocd2 -o " + name + ".txt -f ocd2 -t text)";
  return false;
#endif
}

std::vector<VariantPair> KanjidicPairs(std::string_view xml, size_t& unresolved) {
  unresolved = 0;
  // The text between <tag ...> and </tag> after at, and the opening tag's
  // attribute text; npos when there is none before limit.
  struct Element {
    std::string_view attributes, content;
  };
  auto each = [&xml](size_t from, size_t limit, std::string_view tag, auto&& take) {
    const std::string open = "<" + std::string(tag);
    const std::string close = "</" + std::string(tag) + ">";
    size_t at = from;
    while (true) {
      at = xml.find(open, at);
      if (at == std::string_view::npos || at >= limit) return;
      const size_t tagEnd = xml.find('>', at);
      const size_t end = xml.find(close, at);
      if (tagEnd == std::string_view::npos || end == std::string_view::npos || end > limit) return;
      const char after = xml[at + open.size()];
      if (after == ' ' || after == '>') {
        take(Element{xml.substr(at + open.size(), tagEnd - at - open.size()),
                     xml.substr(tagEnd + 1, end - tagEnd - 1)});
      }
      at = end + close.size();
    }
  };
  auto typeOf = [](std::string_view attributes) {
    const size_t quote = attributes.find('"');
    if (quote == std::string_view::npos) return std::string_view();
    const size_t endQuote = attributes.find('"', quote + 1);
    if (endQuote == std::string_view::npos) return std::string_view();
    return attributes.substr(quote + 1, endQuote - quote - 1);
  };

  struct Entry {
    char32_t literal;
    std::vector<std::pair<std::string, std::string>> variants;  // (type, value)
  };
  std::vector<Entry> entries;
  std::map<std::pair<std::string, std::string>, char32_t> byCode;
  size_t at = 0;
  while (true) {
    const size_t start = xml.find("<character>", at);
    if (start == std::string_view::npos) break;
    const size_t end = xml.find("</character>", start);
    if (end == std::string_view::npos) break;
    at = end + 1;
    Entry entry{0, {}};
    each(start, end, "literal",
         [&](const Element& e) { entry.literal = SingleCharacter(e.content); });
    if (entry.literal == 0) continue;
    each(start, end, "cp_value", [&](const Element& e) {
      byCode.emplace(std::make_pair(std::string(typeOf(e.attributes)), std::string(e.content)),
                     entry.literal);
    });
    each(start, end, "variant", [&](const Element& e) {
      entry.variants.emplace_back(std::string(typeOf(e.attributes)), std::string(e.content));
    });
    entries.push_back(std::move(entry));
  }

  std::vector<VariantPair> pairs;
  for (const Entry& entry : entries) {
    for (const auto& [type, value] : entry.variants) {
      char32_t to = 0;
      if (type == "ucs") {
        uint32_t v;
        if (ParseHex(value, v)) to = v;
      } else if (type == "jis208" || type == "jis212" || type == "jis213") {
        const auto found = byCode.find({type, value});
        if (found != byCode.end()) to = found->second;
      }
      if (to == 0) {
        ++unresolved;
      } else if (to != entry.literal) {
        pairs.emplace_back(entry.literal, to);
      }
    }
  }
  return pairs;
}

bool ReadMaybeGzip(const fs::path& path, std::string& text, std::string& error) {
  std::string bytes;
  if (!ReadBytes(path, bytes, error)) return false;
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1F ||
      static_cast<unsigned char>(bytes[1]) != 0x8B) {
    text = std::move(bytes);
    return true;
  }
#ifndef MORVANE_HAVE_ZLIB
  error = path.string() +
          " is gzip-compressed and this morvane-build reads no gzip: "
          "decompress it first (gunzip -k)";
  return false;
#else
  text.clear();
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip header; concatenated members are read one after
  // the other.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    error = "cannot start gzip decompression";
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string chunk(1 << 20, '\0');
  while (true) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    text.append(chunk.data(), chunk.size() - stream.avail_out);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      inflateReset(&stream);
      continue;
    }
    if (status != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
      inflateEnd(&stream);
      error = path.string() + " is a damaged gzip file";
      return false;
    }
  }
  inflateEnd(&stream);
  return true;
#endif
}

bool ExtraTablePairs(std::string_view text, std::vector<VariantPair>& pairs, std::string& error) {
  size_t at = 0;
  size_t lineNumber = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    std::u32string points;
    if (!CodePoints(line, points)) {
      error = "line " + std::to_string(lineNumber) + " is not UTF-8";
      return false;
    }
    std::u32string group;
    for (size_t i = 0; i < points.size(); ++i) {
      const char32_t c = points[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == 0x3000 || c == ',') continue;
      if (c == 'U' && i + 1 < points.size() && points[i + 1] == '+') {
        size_t j = i + 2;
        std::string digits;
        while (j < points.size() && digits.size() < 7 && points[j] < 0x80 &&
               std::isxdigit(static_cast<int>(points[j]))) {
          digits.push_back(static_cast<char>(points[j++]));
        }
        uint32_t value;
        if (digits.size() < 4 || digits.size() > 6 || !ParseHex(digits, value)) {
          error = "line " + std::to_string(lineNumber) +
                  ": U+ must be followed by 4 to 6 hexadecimal digits (at most U+10FFFF)";
          return false;
        }
        group.push_back(value);
        i = j - 1;
        continue;
      }
      if (c < 0x80) {
        error = "line " + std::to_string(lineNumber) + ": \"" + static_cast<char>(c) +
                "\" is not a character of a group (write characters, or U+XXXX)";
        return false;
      }
      group.push_back(c);
    }
    for (size_t i = 1; i < group.size(); ++i) {
      if (group[i] != group[0]) pairs.emplace_back(group[0], group[i]);
    }
  }
  return true;
}
