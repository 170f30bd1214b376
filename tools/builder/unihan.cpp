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

class UnionFind {
 public:
  uint32_t Find(uint32_t x) {
    auto it = parent_.find(x);
    if (it == parent_.end()) {
      parent_.emplace(x, x);
      return x;
    }
    uint32_t root = x;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[x] != root) {
      const uint32_t next = parent_[x];
      parent_[x] = root;
      x = next;
    }
    return root;
  }
  void Join(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }
  const std::map<uint32_t, uint32_t>& Members() const { return parent_; }

 private:
  std::map<uint32_t, uint32_t> parent_;
};

}  // namespace

std::vector<VariantGroup> UnihanVariantGroups(std::string_view text) {
  UnionFind sets;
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
      if (ParseCodePoint(value.substr(0, value.find('<')), to) && to != from) sets.Join(from, to);
    }
  }

  // Members by group root; the map iterates in ascending code point order,
  // so members come sorted and groups appear in the order of their smallest
  // member (which is their root).
  std::map<uint32_t, VariantGroup> byRoot;
  std::vector<uint32_t> members;
  for (const auto& entry : sets.Members()) members.push_back(entry.first);
  for (uint32_t member : members) byRoot[sets.Find(member)].push_back(member);
  std::vector<VariantGroup> groups;
  for (auto& entry : byRoot) {
    if (entry.second.size() >= 2) groups.push_back(std::move(entry.second));
  }
  return groups;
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

bool BuildVariantFile(const std::filesystem::path& unihan, const std::filesystem::path& out,
                      size_t& groupCount, std::string& error) {
  std::string text;
  if (!ReadMaybeBzip2(unihan, text, error)) return false;
  const std::vector<VariantGroup> groups = UnihanVariantGroups(text);
  if (groups.size() > kMaxVariantGroups) {
    error = "the Unihan data makes " + WithThousands(groups.size()) + " variant groups; at most " +
            WithThousands(kMaxVariantGroups) + " are allowed";
    return false;
  }
  // Written beside the output and renamed over it once complete, so a full
  // disk or a kill leaves the previous file, never a truncated one.
  const std::string fileText = VariantLines(groups);
  std::filesystem::path part = out;
  part += ".part";
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  file.write(fileText.data(), static_cast<std::streamsize>(fileText.size()));
  file.close();
  std::error_code ec;
  if (!file) {
    error = "cannot write " + part.string();
    std::filesystem::remove(part, ec);
    return false;
  }
  std::filesystem::rename(part, out, ec);
  if (ec) {
    error = "cannot replace " + out.string() + ": " + ec.message();
    std::filesystem::remove(part, ec);
    return false;
  }
  groupCount = groups.size();
  return true;
}
