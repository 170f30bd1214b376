// Query: reading a keyword once (the rules are written down in query.h).
#include "index/query.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "index/index.h"
#include "index/variants.h"
#include "text/codeconverter.h"

namespace {

constexpr char16_t kIdeographicSpace = 0x3000;
constexpr char16_t kFullwidthQuestion = 0xFF1F;

bool IsWordSeparator(char16_t u) { return u == u' ' || u == kIdeographicSpace; }

bool IsRefused(char16_t u) { return u < 0x100 && u != u' ' && u != u'*' && u != u'?'; }

// The words of text separated by ASCII space and U+3000.
std::vector<std::u16string_view> SplitWords(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsWordSeparator(text[i])) continue;
    if (i > start) words.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

}  // namespace

namespace {

// The code point at units[k] (a surrogate pair is one; k moves to its
// second unit).
char32_t CodePointAt(std::u16string_view units, size_t& k) {
  char32_t c = units[k];
  if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
      units[k + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (units[k + 1] - 0xDC00);
    ++k;
  }
  return c;
}

}  // namespace

bool IsPunctuationTerm(std::u16string_view term) {
  bool punctuation = false;
  for (size_t k = 0; k < term.size(); ++k) {
    const char16_t u = term[k];
    if (u == u'*' || u == u'?' || u == kFullwidthQuestion) continue;
    const char32_t c = CodePointAt(term, k);
    if (IsPunctuation(c)) {
      punctuation = true;
    } else if (IndexKeyOf(c)) {
      return false;
    }
  }
  return punctuation;
}

QueryTerm PrepareTerm(std::u16string_view term, const VariantTable* variants, PositionRule rule) {
  QueryTerm prepared;
  prepared.text.assign(term);

  // No leading '*', runs of '*' as one, one final '*'.
  std::u16string units;
  size_t i = 0;
  while (i < term.size() && term[i] == u'*') ++i;
  for (; i < term.size(); ++i) {
    if (term[i] == u'*' && !units.empty() && units.back() == u'*') continue;
    units.push_back(term[i]);
  }
  // The length limit counts UTF-16 code units without the final '*', so a surrogate pair counts as
  // two.
  const size_t core = !units.empty() && units.back() == u'*' ? units.size() - 1 : units.size();
  if (core > kMaxTermUnits) {
    prepared.tooLong = true;
    return prepared;
  }
  // An empty or all-'*' term gets no final '*'; it yields no characters and is not Searchable.
  if (core == units.size() && core > 0) units.push_back(u'*');

  // Characters and groups. Keyless characters are passed over; groups without
  // characters are left out (their '?' still count in the width).
  uint32_t width = 0;
  size_t groupStart = 0;
  // Worked case: "a?*?b" is prepared as "a?*?b*". 'a' takes termPosition 0, and '?' moves width to
  // 2. The first '*' closes group {0,1}. The next '?' moves width to 3, 'b' takes 3, and the final
  // '*' closes group {1,2}. The result is width 4, with Offset 3 for 'a' and 0 for 'b'.
  for (size_t k = 0; k < units.size(); ++k) {
    char32_t c = units[k];
    if (c == u'*') {
      // A group end is recorded only when the group gained a character, so a group of only '?'
      // adds no entry but keeps its width.
      if (prepared.characters.size() > groupStart) {
        groupStart = prepared.characters.size();
        prepared.groupEnd.push_back(static_cast<uint32_t>(groupStart));
      }
      continue;
    }
    if (c == u'?' || c == kFullwidthQuestion) {
      ++width;
      continue;
    }
    c = CodePointAt(units, k);
    std::optional<uint32_t> key = IndexKeyOf(c);
    // A keyless character takes no termPosition: width is not advanced, so its neighbours count as
    // adjacent.
    if (!key) continue;
    // Punctuation took no position in a sections collection.
    if (rule == PositionRule::sections && IsPunctuation(c)) continue;
    if (variants != nullptr) {
      // The character keeps its own key when the variant table has no group for it.
      if (const auto groupKey = variants->FindKey(c)) key = groupKey;
    }
    prepared.characters.push_back(QueryCharacter{c, *key, width});
    ++width;
  }
  prepared.width = width;
  return prepared;
}

Query::Query(std::u16string_view keyword, const VariantTable* variants, PositionRule rule)
    : text_(keyword), variantsOn_(variants != nullptr), rule_(rule) {
  // The words a hit page marks: the text up to its first NUL.
  std::u16string_view marked = keyword;
  if (const size_t nul = marked.find(u'\0'); nul != std::u16string_view::npos) {
    marked = marked.substr(0, nul);
  }
  // Forms are compared as UTF-8 bytes, so the same form reached from two words is marked once, at
  // its first place.
  std::unordered_set<std::string> seen;
  // The hit-page words are built before the rejection checks, so a rejected keyword keeps them.
  for (const std::u16string_view word : SplitWords(marked)) {
    std::vector<std::u16string> forms;
    if (variants != nullptr) {
      forms = variants->Expand(word);
    } else {
      forms.emplace_back(word);
    }
    for (const std::u16string& form : forms) {
      std::string bytes;
      AppendUtf8(form, bytes, ConversionMode::lenient);
      if (seen.insert(bytes).second) markWords_.push_back(std::move(bytes));
    }
  }

  // Only the first refused unit is recorded; U+3000 lies above U+0100 and passes.
  for (size_t k = 0; k < keyword.size(); ++k) {
    if (IsRefused(keyword[k])) {
      rejection_ = QueryRejection::unsearchable;
      rejectedUnit_ = keyword[k];
      rejectedAt_ = k;
      return;
    }
  }
  // Words are counted with U+3000 as a separator, so a keyword of only U+3000 and spaces is
  // rejected as empty.
  wordCount_ = static_cast<int>(SplitWords(keyword).size());
  if (wordCount_ == 0) {
    rejection_ = QueryRejection::empty;
    return;
  }
  rejection_ = QueryRejection::none;
  size_t start = 0;
  // Terms split only at ASCII space, so a U+3000 stays inside its term. The loop runs to
  // keyword.size() inclusive so that the last term is flushed.
  for (size_t k = 0; k <= keyword.size(); ++k) {
    if (k < keyword.size() && keyword[k] != u' ') continue;
    if (k > start) {
      const std::u16string_view term = keyword.substr(start, k - start);
      // A single punctuation-only term rejects the whole keyword, and the terms already prepared
      // are discarded.
      if (rule == PositionRule::sections && IsPunctuationTerm(term)) {
        rejection_ = QueryRejection::punctuation;
        rejectedUnit_ = term.front();
        rejectedAt_ = start;
        terms_.clear();
        wordCount_ = 0;
        return;
      }
      terms_.push_back(PrepareTerm(term, variants, rule));
    }
    start = k + 1;
  }
}

Query::Query(std::u16string_view keyword, const VariantTable* variants,
             const QueryRefinements& refinements, PositionRule rule)
    : Query(keyword, variants, rule) {
  refinements_ = refinements;
  // A requested proximity above kMaxNear is clamped rather than refused.
  if (refinements_.near) refinements_.near = std::min(*refinements_.near, kMaxNear);
  // A word with a refused unit keeps its text but no characters: it finds
  // nothing, rather than being searched without the refused units.
  auto prepare = [variants, rule](std::u16string_view word) {
    if (std::any_of(word.begin(), word.end(), IsRefused)) {
      QueryTerm refused;
      refused.text.assign(word);
      return refused;
    }
    return PrepareTerm(word, variants, rule);
  };
  for (const std::u16string_view word : SplitWords(refinements.excluded)) {
    excludedTerms_.push_back(prepare(word));
  }
  for (const std::u16string_view word : SplitWords(refinements.notPartOf)) {
    partOfPhrases_.push_back(prepare(word));
  }
  // This must follow the filling of partOfPhrases_, because CountsMatches reads that list.
  if (CountsMatches()) markWords_.clear();
}

std::u16string Query::SearchedText() const {
  std::u16string text = text_;
  for (char16_t& u : text) {
    if (u == u' ') u = kIdeographicSpace;
  }
  return text;
}

std::u16string NormalizeKeyword(std::u16string_view fieldValue) {
  std::u16string keyword(fieldValue);
  for (char16_t& u : keyword) {
    if (u == kIdeographicSpace) u = u' ';
  }
  return keyword;
}

bool QueryTerm::PairsWithNext(size_t m) const {
  // The pair needs consecutive termPositions, so positions 2 and 3 qualify but 2 and 4 (a '?'
  // between) do not. Both keys must be below variantKeyBase, so a character looked up under a
  // variant group key never pairs.
  return m + 1 < characters.size() &&
         characters[m + 1].termPosition == characters[m].termPosition + 1 &&
         characters[m].key < variantKeyBase && characters[m + 1].key < variantKeyBase;
}
