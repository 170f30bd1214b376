// Reading Unihan_Variants.txt.
//
//   file  = { line "\n" } ;
//   line  = "#" comment | "" | codepoint "\t" field "\t" value { " " value } ;
//   codepoint = "U+" hex{4,6} ;
//   value = codepoint [ "<" sources ] ;   sources are dropped
//
// Only the fields kSimplifiedVariant, kTraditionalVariant and kZVariant join
// characters into groups; kSemanticVariant and kSpecializedSemanticVariant do
// not (semantic variants share a meaning only in some uses, and joining them
// transitively merges large sets of distinct characters). A value equal to
// its own code point (a character that is its own traditional form) joins
// nothing.
#include "unihan.h"

#ifdef MORVANE_HAVE_BZIP2
#include <bzlib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>

#include "textutil.h"
#include "variantmerge.h"

namespace {

bool ParseCodePoint(std::string_view text, char32_t& value) {
  if (text.size() < 6 || text.substr(0, 2) != "U+") return false;
  uint32_t v = 0;
  size_t digits = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      break;
    }
    v = v * 16 + static_cast<uint32_t>(d);
    if (++digits > 6) return false;
  }
  if (digits < 4 || v > 0x10FFFF) return false;
  value = v;
  return true;
}

}  // namespace

std::vector<std::pair<char32_t, char32_t>> UnihanVariantPairs(std::string_view text) {
  std::vector<std::pair<char32_t, char32_t>> pairs;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    const std::string_view field = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (field != "kSimplifiedVariant" && field != "kTraditionalVariant" && field != "kZVariant") {
      continue;
    }
    char32_t from;
    if (!ParseCodePoint(line.substr(0, tab1), from)) continue;
    std::string_view values = line.substr(tab2 + 1);
    while (!values.empty()) {
      const size_t space = values.find(' ');
      const std::string_view value = values.substr(0, space);
      values = space == std::string_view::npos ? std::string_view() : values.substr(space + 1);
      char32_t to;
      if (ParseCodePoint(value.substr(0, value.find('<')), to) && to != from) {
        pairs.emplace_back(from, to);
      }
    }
  }
  return pairs;
}

std::vector<VariantGroup> UnihanVariantGroups(std::string_view text) {
  VariantMerge merge;
  merge.Add("unihan", UnihanVariantPairs(text));
  return merge.Groups();
}

std::string VariantLines(const std::vector<VariantGroup>& groups) {
  std::string text;
  char hex[16];
  for (const VariantGroup& group : groups) {
    for (size_t i = 0; i < group.size(); ++i) {
      if (i > 0) text += ',';
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(group[i]));
      text += hex;
    }
    text += '\n';
  }
  return text;
}

bool ReadMaybeBzip2(const std::filesystem::path& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  if (bytes.rfind("BZh", 0) != 0) {
    text = std::move(bytes);
    return true;
  }
  text.clear();
#ifndef MORVANE_HAVE_BZIP2
  // Builds without libbz2 (the Windows cross build) read plain files only.
  error = path.string() +
          " is bzip2-compressed and this morvane-build reads no bzip2: "
          "decompress it first (bunzip2 -k)";
  return false;
#else
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
    error = "cannot start bzip2 decompression";
    return false;
  }
  stream.next_in = bytes.data();
  stream.avail_in = static_cast<unsigned>(bytes.size());
  std::string chunk(1 << 20, '\0');
  int status = BZ_OK;
  while (true) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<unsigned>(chunk.size());
    status = BZ2_bzDecompress(&stream);
    text.append(chunk.data(), chunk.size() - stream.avail_out);
    if (status == BZ_STREAM_END) {
      // A file may hold several streams one after the other.
      if (stream.avail_in == 0) break;
      char* rest = stream.next_in;
      const unsigned restSize = stream.avail_in;
      BZ2_bzDecompressEnd(&stream);
      stream = bz_stream{};
      if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
        error = "cannot start bzip2 decompression";
        return false;
      }
      stream.next_in = rest;
      stream.avail_in = restSize;
      continue;
    }
    if (status != BZ_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
      BZ2_bzDecompressEnd(&stream);
      error = path.string() + " is a damaged bzip2 file";
      return false;
    }
  }
  BZ2_bzDecompressEnd(&stream);
  return true;
#endif
}

