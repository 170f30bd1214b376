/*
 * Holds the enable rules and arithmetic for page, volume and hit stepping, plus citation text. The
 * page tests take the shown volume record's curFileName as its first page and docNo as its page
 * count. Volume stepping scans catalog records for level 3. FindCatalogPosition maps a zero-based
 * document index to a volume and page, which Citation formats. SelectionHeading flattens a stored
 * page's heading and paragraph text to find which heading a selection falls under, and
 * CitationWithHeading appends that heading.
 */
#include "views/navigation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "text/codeconverter.h"

namespace {

const CatalogRecord* ShownVolume(const CCatalog& catalog, int currentRecord) {
  // Record 0 means no volume is shown. For any other number, a null from catalog.Record also turns
  // paging off.
  if (currentRecord == 0) return nullptr;
  return catalog.Record(currentRecord);
}

}  // namespace

bool CanPreviousPage(const CCatalog& catalog, int currentRecord, int currentPageNumber) {
  const CatalogRecord* record = ShownVolume(catalog, currentRecord);
  if (record == nullptr) return false;
  // The subtraction is done unsigned and then cast, so extreme values wrap instead of overflowing
  // a signed int. For example, curFileName 10 and page 12 give 2 (enabled), and page 10 gives 0
  // (disabled).
  const auto difference = static_cast<int32_t>(static_cast<uint32_t>(currentPageNumber) -
                                               static_cast<uint32_t>(record->curFileName));
  return difference >= 1;
}

bool CanNextPage(const CCatalog& catalog, int currentRecord, int currentPageNumber) {
  const CatalogRecord* record = ShownVolume(catalog, currentRecord);
  if (record == nullptr) return false;
  // This is the next page's position within the volume. For curFileName 10 and docNo 5, page 13
  // gives 4 < 5 (enabled) and page 14 gives 5 (disabled). A page below curFileName wraps to a huge
  // value and disables the command.
  const uint32_t offset =
      static_cast<uint32_t>(currentPageNumber) - static_cast<uint32_t>(record->curFileName) + 1u;
  return offset < static_cast<uint32_t>(record->docNo);
}

int NextVolumeRecord(const CCatalog& catalog, int currentRecord) {
  const int next = catalog.NextRecord();
  // A negative current record starts the scan at record 1. Record 0 is never returned as a volume,
  // since 0 means none.
  for (int i = currentRecord < 0 ? 1 : currentRecord + 1; i < next; ++i) {
    if (catalog.Records()[i].level == 3) return i;
  }
  return 0;
}

int PreviousVolumeRecord(const CCatalog& catalog, int currentRecord) {
  const int next = catalog.NextRecord();
  // A current record past the end starts the scan from the last record. The scan stops at 1, so 0
  // is returned only when nothing is found.
  for (int i = (currentRecord > next ? next : currentRecord) - 1; i >= 1; --i) {
    if (catalog.Records()[i].level == 3) return i;
  }
  return 0;
}

bool CanNextVolume(const CCatalog& catalog, int currentRecord) {
  // With no volume shown, both volume commands are off, even though NextVolumeRecord(catalog, 0)
  // would find the first volume.
  return currentRecord != 0 && NextVolumeRecord(catalog, currentRecord) != 0;
}

bool CanPreviousVolume(const CCatalog& catalog, int currentRecord) {
  return currentRecord != 0 && PreviousVolumeRecord(catalog, currentRecord) != 0;
}

bool CanPreviousHit(int currentHit) { return currentHit >= 1; }

bool CanNextHit(int currentHit, int hitsOnPage) {
  // The sum is widened to 64 bits so that INT_MAX + 1 cannot overflow. With 3 hits, hits 0 and 1
  // can step forward and hit 2 cannot.
  return static_cast<int64_t>(currentHit) + 1 < hitsOnPage;
}

PageRange VolumePageRange(const CatalogRecord& record, int32_t recordCount) {
  const int64_t first = record.curFileName;
  // A record count below 1 is taken as 1, so the clamp below always gets lo <= hi.
  const int64_t most = recordCount < 1 ? 1 : recordCount;
  const int64_t documents = std::clamp<int64_t>(record.docNo, 1, most);
  // The capped end keeps the int cast from wrapping. For curFileName 5, docNo 0 gives 5..5, and
  // docNo 20 with recordCount 8 gives 5..12.
  const int64_t last = std::min<int64_t>(first + documents - 1, INT32_MAX);
  return {static_cast<int>(first), static_cast<int>(last)};
}

CatalogPosition FindCatalogPosition(const CCatalog& catalog, int32_t recordIndex) {
  if (recordIndex < 0) return {};
  // recordIndex is zero-based, while a volume's docID is its one-based first document, so index 0
  // is docID1 1.
  const uint32_t docID1 = static_cast<uint32_t>(recordIndex) + 1u;
  for (int i = 1; i < catalog.NextRecord(); ++i) {
    const CatalogRecord& record = catalog.Records()[static_cast<size_t>(i)];
    // Only volume records that have a first document and at least one page are considered.
    if (record.level != 3 || record.docID < 1 || record.docNo < 1) continue;
    const uint32_t first = static_cast<uint32_t>(record.docID);
    // A volume with docID 10 and docNo 3 holds docID1 10..12. docID1 12 is therefore page
    // curFileName + 2. A docID1 below first is skipped by the first test.
    if (docID1 < first || docID1 - first >= static_cast<uint32_t>(record.docNo)) continue;
    return {i, static_cast<int>(record.curFileName + (docID1 - first))};
  }
  return {};
}

std::u16string Citation(const CCatalog& catalog, int32_t recordIndex) {
  const CatalogPosition position = FindCatalogPosition(catalog, recordIndex);
  if (position.record == 0) return {};
  std::u16string text;
  // The book is the volume's tree parent. When Record returns null, the 《》 part is left out.
  const CatalogRecord* book = catalog.Record(catalog.TreeParent(position.record));
  if (book != nullptr) text = u"《" + book->name + u"》";
  text += catalog.Records()[static_cast<size_t>(position.record)].name;
  // A non-empty page label replaces the " 第N頁" suffix entirely.
  if (const std::u16string label = catalog.PageLabels().Of(recordIndex); !label.empty()) {
    return text + u" " + label;
  }
  text += u" 第";
  // std::to_string gives ASCII digits, so widening each char gives the same digits as UTF-16.
  for (char c : std::to_string(position.page)) text.push_back(static_cast<char16_t>(c));
  text += u"頁";
  return text;
}

std::string PageBoxText(int headerValue, int pageNumber) {
  char text[32];
  // Two ints need at most 23 characters here, so the 32-byte buffer never truncates.
  std::snprintf(text, sizeof text, "%d/%d", headerValue, pageNumber);
  return text;
}

std::string HitFragment(int hit) {
  char text[32];
  std::snprintf(text, sizeof text, "#%04d", hit);
  return text;
}

namespace {

// The text of a piece of HTML: tags dropped, the builder's four escapes
// read back, spaces and line breaks left out (a selection's text has its
// own).
std::u16string PlainText(std::string_view html) {
  std::string bytes;
  bytes.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<') {
      const size_t close = html.find('>', i);
      // A '<' with no closing '>' ends the text at that point.
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    if (c == '&') {
      static constexpr std::pair<std::string_view, char> kEscapes[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
      bool read = false;
      for (const auto& [escape, plain] : kEscapes) {
        // An '&' that begins none of the four escapes falls through and is kept as an ordinary
        // character.
        if (html.substr(i, escape.size()) == escape) {
          bytes += plain;
          // The loop's ++i supplies the last step past the escape.
          i += escape.size() - 1;
          read = true;
          break;
        }
      }
      if (read) continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    bytes += c;
  }
  // A stored page that is not UTF-8 has no text to find a selection in.
  std::u16string text;
  if (!Utf8ToUtf16(bytes, text)) return {};
  return text;
}

std::u16string WithoutSpaces(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\u3000') out += c;
  }
  return out;
}

}  // namespace

std::u16string SelectionHeading(std::string_view storedPage, std::u16string_view selected) {
  // The text of the paragraphs and headings in page order, with where each
  // heading begins in it.
  std::u16string text;
  std::vector<std::pair<size_t, std::u16string>> headings;
  size_t at = 0;
  while (true) {
    // Both tags are searched from the same point, and the nearer one is taken. npos is the largest
    // size_t, so min picks whichever tag was found.
    const size_t heading = storedPage.find("<h4>", at);
    const size_t paragraph = storedPage.find("<p>", at);
    const size_t start = std::min(heading, paragraph);
    if (start == std::string_view::npos) break;
    const bool isHeading = start == heading;
    const std::string_view end = isHeading ? "</h4>" : "</p>";
    const size_t open = start + (isHeading ? 4 : 3);
    const size_t close = storedPage.find(end, open);
    // An element with no closing tag ends the scan, and the text gathered so far is still used.
    if (close == std::string_view::npos) break;
    const std::u16string piece = PlainText(storedPage.substr(open, close - open));
    // A heading's offset is the length of the text before it in UTF-16 units, so offsets ascend in
    // page order.
    if (isHeading) headings.emplace_back(text.size(), piece);
    text += piece;
    at = close + end.size();
  }
  if (headings.empty()) return {};
  // Only the first 40 units of the selection are matched, so find returns the first place where
  // that prefix occurs.
  const std::u16string wanted = WithoutSpaces(selected).substr(0, 40);
  const size_t found = wanted.empty() ? std::u16string::npos : text.find(wanted);
  if (found == std::u16string::npos) return headings.front().second;
  std::u16string under = headings.front().second;
  for (const auto& [offset, name] : headings) {
    // The last heading at or before the match wins. With headings at offsets 0 and 50, a match at
    // 50 gives the second heading, and a match at 49 gives the first.
    if (offset > found) break;
    under = name;
  }
  return under;
}

std::u16string CitationWithHeading(const std::u16string& citation, const std::u16string& heading) {
  if (heading.empty()) return citation;
  return citation + u" 〈" + heading + u"〉";
}
