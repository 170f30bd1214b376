/*
 * Holds the fixed query set and turns its keywords into what each peer takes. Keywords are cut
 * into UTF-8 characters by their lead byte, and terms are split at ASCII or ideographic spaces.
 * Each term then becomes either a ripgrep regex or a quoted FTS5 phrase. In the regex, wildcards
 * are expanded and variant characters are widened to classes through the caller's lookup. The
 * difference strings tell the report why a peer's document count may stray from ours.
 */
#include "queryset.h"

namespace {

// Takes one whole UTF-8 character as split by Utf8Characters, not a term.
bool IsWildcard(const std::string& c) { return c == "?" || c == "*"; }

// Why the peers' document counts may differ from ours.
constexpr char kPhrase[] =
    "ours also matches a phrase across punctuation (keyless characters take no position), "
    "the peers' text keeps it";
constexpr char kQuestion[] =
    "a '?' is one indexed character for us, any character (punctuation too) for ripgrep; "
    "and ours matches across punctuation";
constexpr char kStar[] =
    "a '*' spans 0 to 300 indexed characters for us, 0 to 300 of any kind for ripgrep; "
    "and ours matches across punctuation";

}  // namespace

// Each entry is label, keyword, any, variants and difference. The benchmark's tool runs use the
// first entry as the largest result, so it must stay the single most frequent character.
std::vector<PeerQuery> PeerQuerySet() {
  // Frequencies are those of the demo collection (chinese-poetry); the eight-
  // fold replica multiplies them by eight.
  return {
      {"1 char, most frequent", "之", false, false, kPhrase},
      {"1 char, frequent", "人", false, false, kPhrase},
      {"1 char, rare", "鼇", false, false, kPhrase},
      {"2 chars, frequent", "江南", false, false, kPhrase},
      {"2 chars, frequent", "故人", false, false, kPhrase},
      {"2 chars, frequent", "不知", false, false, kPhrase},
      {"2 chars, rare", "鸚鵡", false, false, kPhrase},
      {"3 chars, frequent", "不可以", false, false, kPhrase},
      {"3 chars, frequent", "天下之", false, false, kPhrase},
      {"3 chars, rare", "白日依", false, false, kPhrase},
      {"4 chars, frequent", "不知何處", false, false, kPhrase},
      {"4 chars, rare", "白日依山", false, false, kPhrase},
      {"'?' term", "不?不", false, false, kQuestion},
      {"'?' term, rare", "明月?時", false, false, kQuestion},
      {"'*' term", "明月*故鄉", false, false, kStar},
      {"'*' term, frequent", "春*秋", false, false, kStar},
      {"and, 2 terms", "明月 故鄉", false, false, kPhrase},
      {"and, 3 terms", "春風 明月 故人", false, false, kPhrase},
      {"and, 3-char terms", "不可以 天下之", false, false, kPhrase},
      {"or, 2 terms", "江南 塞北", true, false, kPhrase},
      {"or, 3 terms", "鸚鵡 鳳凰 麒麟", true, false, kPhrase},
      {"or, 3-char terms", "白日依 黃河入", true, false, kPhrase},
      {"variants, 1 char", "国", false, true, kPhrase},
      {"variants, 2 chars", "龍门", false, true, kPhrase},
      {"variants, 4 chars", "白日依山", false, true, kPhrase},
  };
}

std::vector<std::string> Utf8Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte alone: 江 starts with 0xE6, so it takes 3 bytes. substr
    // stops at the end of the text if a sequence is cut short.
    const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

std::vector<std::string> KeywordTerms(const std::string& keyword) {
  std::vector<std::string> terms;
  std::string current;
  for (const std::string& c : Utf8Characters(keyword)) {
    // Runs of separators yield no empty terms, so "明月  故鄉" with two spaces still gives two terms.
    if (c == " " || c == "\u3000") {
      if (!current.empty()) terms.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) terms.push_back(current);
  return terms;
}

bool HasWildcard(const std::string& term) { return term.find_first_of("?*") != std::string::npos; }

std::optional<std::string> TermRegex(const std::string& term, VariantLookup groupOf,
                                     const void* context) {
  std::vector<std::string> chars = Utf8Characters(term);
  while (!chars.empty() && IsWildcard(chars.front())) chars.erase(chars.begin());
  while (!chars.empty() && IsWildcard(chars.back())) chars.pop_back();
  // A term made only of wildcards, such as "*?", is left empty and yields no regex, so the caller
  // drops it.
  if (chars.empty()) return std::nullopt;
  std::string regex;
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::string& c = chars[i];
    if (c == "*") {
      // Consecutive stars collapse into one span: 春**秋 gives 春.{0,300}秋.
      if (i > 0 && chars[i - 1] == "*") continue;
      regex += ".{0,300}";
    } else if (c == "?") {
      regex += ".";
    } else if (c.size() == 1) {
      // ASCII never reaches the engine; escape it all the same.
      regex += "\\";
      regex += c;
    } else {
      std::vector<std::string> group;
      if (groupOf != nullptr) group = groupOf(c, context);
      // A group of one member is the character itself, so only a real group becomes a bracket
      // class.
      if (group.size() > 1) {
        regex += "[";
        for (const std::string& member : group) regex += member;
        regex += "]";
      } else {
        regex += c;
      }
    }
  }
  return regex;
}

std::optional<std::string> FtsExpression(const PeerQuery& query) {
  if (query.variants) return std::nullopt;
  std::string expression;
  for (const std::string& term : KeywordTerms(query.keyword)) {
    // One term that is too short or has a wildcard rules out the whole query, not just that term.
    // For example, 不可以 天下之 gives "不可以" AND "天下之".
    if (HasWildcard(term) || Utf8Characters(term).size() < 3) return std::nullopt;
    if (!expression.empty()) expression += query.any ? " OR " : " AND ";
    expression += "\"" + term + "\"";
  }
  // An empty keyword has no terms and so gives no expression.
  if (expression.empty()) return std::nullopt;
  return expression;
}
