/*
 * Writes source lines as hand-built JSON text and checks the text that goes into them.
 * AppendSourceLine builds one page's line out of AppendJsonText strings and returns its character
 * count. IsUtf8 checks strict UTF-8, and CatalogName cuts a name to the catalog's length in UTF-16
 * code units.
 */
#include "importwriter.h"

#include "textutil.h"
#include "collection/catalog.h"

void AppendJsonText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + from, i - from);
    from = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + from, text.size() - from);
  out += '"';
}

uint64_t AppendSourceLine(std::string& out, std::string_view category, std::string_view book,
                          std::string_view volume, const SourcePage& page) {
  uint64_t characters = 0;
  out += "{\"category\":";
  AppendJsonText(out, category);
  out += ",\"book\":";
  AppendJsonText(out, book);
  out += ",\"volume\":";
  AppendJsonText(out, volume);
  if (!page.title.empty()) {
    out += ",\"title\":";
    AppendJsonText(out, page.title);
  }
  if (!page.label.empty()) {
    out += ",\"label\":";
    AppendJsonText(out, page.label);
  }
  out += ",\"body\":[";
  bool firstParagraph = true;
  for (const SourceParagraph& paragraph : page.body) {
    if (!firstParagraph) out += ',';
    firstParagraph = false;
    // A heading is written as one string with its runs joined, as {"h":"學而"}.
    if (paragraph.heading) {
      out += "{\"h\":";
      std::string text;
      for (const SourceRun& run : paragraph.runs) text += run.text;
      characters += CodePointCount(text);
      AppendJsonText(out, text);
      out += '}';
      continue;
    }
    out += "{\"p\":[";
    bool firstRun = true;
    for (const SourceRun& run : paragraph.runs) {
      if (!firstRun) out += ',';
      firstRun = false;
      // A glyph run's text is its name, so it counts as one character whatever the name's length.
      // Only annotation and glyph runs are wrapped in an object; main text stays a bare string.
      if (run.glyph) {
        out += run.annotation ? "{\"ng\":" : "{\"g\":";
        ++characters;
      } else {
        if (run.annotation) out += "{\"n\":";
        characters += CodePointCount(run.text);
      }
      AppendJsonText(out, run.text);
      if (run.annotation || run.glyph) out += '}';
    }
    out += "]}";
  }
  out += "]}\n";
  return characters;
}

bool IsUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    int n = 0;
    uint32_t cp = 0;
    if ((*p & 0xE0) == 0xC0) {
      n = 1, cp = *p & 0x1F;
    } else if ((*p & 0xF0) == 0xE0) {
      n = 2, cp = *p & 0x0F;
    } else if ((*p & 0xF8) == 0xF0) {
      n = 3, cp = *p & 0x07;
    } else {
      return false;
    }
    // Fewer than n bytes after the lead byte means a truncated sequence.
    if (end - p <= n) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // The least code point for each length rejects overlong forms: C0 80 decodes to 0, which is
    // under 0x80. Lead bytes F5 to F7 pass the mask but decode above 0x10FFFF.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

std::string CatalogName(const std::string& name, const std::string& what,
                        std::vector<std::string>& warnings) {
  std::u16string wide;
  Utf8ToUtf16(name, wide);
  if (wide.size() <= static_cast<size_t>(kMaxCatalogNameLength)) return name;
  // One code unit is left for the "…", which is a single UTF-16 unit. A high surrogate at the cut
  // is dropped as well, so the name never ends in half a pair.
  size_t keep = static_cast<size_t>(kMaxCatalogNameLength) - 1;
  if (wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;  // not half a pair
  warnings.push_back(what + " longer than " + std::to_string(kMaxCatalogNameLength) +
                     " characters, shortened: " + name);
  return ToUtf8(wide.substr(0, keep)) + "…";
}

