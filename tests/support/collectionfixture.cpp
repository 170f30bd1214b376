/*
 * Builds a fixture collection folder from FixtureDocument values. FixturePage composes each
 * document's stored HTML page from its runs. BuildCollection hands the same runs to a
 * CIndexWriter, then writes the page records through WriteStore, the index sets through the
 * writer, and the variant file if asked. Every document reaches the writer before any file is
 * written, so a refused document leaves nothing written here.
 */
#include "support/collectionfixture.h"

#include <cstdio>
#include <utility>

#include <gtest/gtest.h>

#include "store/filelist.h"
#include "support/storefixture.h"
#include "text/codeconverter.h"
#include "text/htmlescape.h"

namespace {

constexpr char kAnnotationStart[] = "<font size=-1 color=\"#993366\">";
constexpr char kAnnotationEnd[] = "</font>";

// Lenient mode, so a lone surrogate is still encoded instead of stopping the conversion; the UTF-8
// is then HTML-escaped.
std::string Escaped(const std::u16string& text) {
  std::string utf8;
  AppendUtf8(text, utf8, ConversionMode::lenient);
  std::string out;
  AppendHtmlEscaped(out, utf8);
  return out;
}

// Only <, > and & are replaced and quotes stay, which is enough because the result lands in
// element text, not in an attribute.
std::string EscapedBytes(const std::string& bytes) {
  // Names are ASCII; other bytes pass through as they stand.
  std::string out;
  for (char c : bytes) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string FixturePage(const FixtureDocument& document) {
  std::string text;
  for (const IndexedRun& run : document.runs) {
    if (run.annotation) {
      text += kAnnotationStart;
      text += Escaped(run.text);
      text += kAnnotationEnd;
    } else {
      text += "<p>" + Escaped(run.text) + "</p>";
    }
  }
  // number stays 0 when the name yields no page number, so such a document is treated as parity 0
  // and gets its text in the first cell.
  int32_t number = 0;
  const bool numbered = CFileList::DocumentNumberOfName(document.name, number);
  const std::string label = "<small>" + EscapedBytes(document.name) + "</small>";
  const bool textFirst = CFileList::ParityOfNumber(numbered ? number : 0) == 0;

  std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
      "<title>";
  page += EscapedBytes(document.title.empty() ? document.name : document.title);
  page += "</title></head><body><TABLE border=1><tr><TD width=80>";
  page += textFirst ? text : label;
  page += "</TD><TD width=450>";
  page += textFirst ? label : text;
  page += "</TD></tr></TABLE></body></html>\n";
  return page;
}

std::string VariantFileText(const std::vector<VariantGroup>& groups) {
  std::string text;
  for (const VariantGroup& group : groups) {
    for (size_t i = 0; i < group.size(); ++i) {
      char hex[16];
      // Upper-case hex without padding, with a comma before every member but the first: the group
      // {0x4E7E, 0x5E72} gives the line "4E7E,5E72". Sixteen bytes hold the comma, up to eight
      // digits and the terminator.
      std::snprintf(hex, sizeof hex, "%s%X", i ? "," : "", static_cast<unsigned>(group[i]));
      text += hex;
    }
    text += '\n';
  }
  return text;
}

bool BuildCollection(const std::filesystem::path& dir,
                     const std::vector<FixtureDocument>& documents,
                     const std::vector<VariantGroup>& groups, bool writeVariantFile,
                     size_t pairRunItems, std::optional<size_t> pairedShare) {
  std::vector<std::pair<std::string, std::string>> records;
  CIndexWriter writer(groups);
  // Zero and an empty optional leave the writer's own defaults in place.
  if (pairRunItems != 0) writer.SetPairRunItems(pairRunItems);
  if (pairedShare) writer.SetPairedShare(*pairedShare);
  for (const FixtureDocument& document : documents) {
    records.emplace_back(document.name, FixturePage(document));
    std::string error;
    if (!writer.AddDocument(document.runs, document.name, error)) {
      ADD_FAILURE() << "BuildCollection: " << error;
      return false;
    }
  }
  // Record i of the store is documents[i], the order the writer received them in.
  if (!WriteStore(dir, records, static_cast<int32_t>(documents.size()))) return false;
  std::string error;
  if (!writer.Write(dir, kFixtureBase, error)) {
    ADD_FAILURE() << "BuildCollection: " << error;
    return false;
  }
  // Written even when groups is empty, giving an empty file; the index sets carry the groups
  // either way.
  if (writeVariantFile && !WriteFile(dir / "yitizi.txt", VariantFileText(groups))) return false;
  return true;
}
