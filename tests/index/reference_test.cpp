// Search results against a reference: random small collections (a small
// alphabet so that phrases repeat, annotations, variant groups, surrogate
// pairs, keyless punctuation) are written with the index writer, and every
// query's HitList from "and" and "or" searches is compared, for all three
// sets and with variants on and off, with a brute-force evaluation over each
// document's sequence of keyed characters.
//
// The reference evaluates a term as the matching rules state them, over
// position lists computed straight from the text: the term is prepared
// (leading '*' skipped, runs of '*' as one, a final '*'; longer than 298 units
// before that '*' finds nothing), keyless characters are dropped, '?' and
// '？' count a term position without a cursor, a group without cursors is
// left out, and in each document that holds every cursor's character the
// passes of the rule run: target, in-group check, gap check (0 to 300
// characters), count, advance the cursors behind target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "index/index.h"
#include "support/collectionfixture.h"
#include "support/tempdir.h"

namespace {

// Characters the documents are made of. Keyed: five common ones, a
// compatibility ideograph, two outside the BMP, kana, '？'. Keyless: '。',
// U+3000, ASCII.
const std::vector<char32_t> kKeyed = {U'之',     U'而',         U'學',         U'学', U'習',
                                      U'\uF900', U'\U00020000', U'\U0002A6D6', U'か', U'\uFF1F'};
const std::vector<char32_t> kKeyless = {U'。', U'\u3000', U'a', U'、'};
// Characters that may go into variant groups (some never occur in the texts).
const std::vector<char32_t> kGroupable = {
    U'之', U'而', U'學', U'学', U'習', U'\U00020000', U'\U0002A6D6', U'か', U'乎', U'\U00020001'};

void AppendCodePoint(std::u16string& text, char32_t c) {
  if (c >= 0x10000) {
    text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    text += static_cast<char16_t>(c);
  }
}

std::vector<char32_t> CodePoints(std::u16string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// The reference model of one collection.
class Reference {
 public:
  Reference(const std::vector<FixtureDocument>& documents,
            const std::vector<VariantGroup>& groups) {
    for (size_t g = 0; g < groups.size() && g < kMaxVariantGroups; ++g) {
      for (char32_t c : groups[g]) groupOf_.emplace(c, g);  // the first group wins
      groups_.push_back(groups[g]);
    }
    for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
      std::vector<std::vector<char32_t>>& sequences = sequences_[kind];
      for (const FixtureDocument& document : documents) {
        std::vector<char32_t> keyed;
        for (const IndexedRun& run : document.runs) {
          const bool taken = kind == indexKindFull || (kind == indexKindNotes) == run.annotation;
          if (!taken) continue;
          for (char32_t c : CodePoints(run.text)) {
            if (CIndex::KeyOfCodePoint(c)) keyed.push_back(c);
          }
        }
        sequences.push_back(std::move(keyed));
      }
    }
  }

  // The HitList of a whole query; nullopt when the text is rejected.
  std::optional<HitList> Search(const std::u16string& text, bool all, int kind,
                                bool variants) const {
    for (char16_t u : text) {
      if (u < 0x100 && u != u' ' && u != u'*' && u != u'?') return std::nullopt;
    }
    std::vector<std::u16string> terms;
    std::u16string current;
    for (char16_t u : text) {
      if (u == u' ') {
        if (!current.empty()) terms.push_back(current);
        current.clear();
      } else {
        current += u;
      }
    }
    if (!current.empty()) terms.push_back(current);
    if (terms.empty()) return std::nullopt;

    HitList hits;
    for (size_t t = 0; t < terms.size(); ++t) {
      std::vector<std::pair<uint32_t, uint32_t>> term = SearchTerm(terms[t], kind, variants);
      const int mode = all ? (t == 0 ? 0 : 2) : 1;
      Combine(hits, term, mode);
    }
    return hits;
  }

 private:
  struct RefCursor {
    char32_t character;
    uint64_t offset;  // P_total - 1 - termPosition
  };

  // With variants, a query character stands for every member of its group
  // (the first group holding it), whatever groups those members are in.
  bool Matches(char32_t text, char32_t query, bool variants) const {
    if (variants) {
      auto group = groupOf_.find(query);
      if (group != groupOf_.end()) {
        const VariantGroup& members = groups_[group->second];
        return std::find(members.begin(), members.end(), text) != members.end();
      }
    }
    return text == query;
  }

  // (recordIndex, count) for every matching document, ascending.
  std::vector<std::pair<uint32_t, uint32_t>> SearchTerm(const std::u16string& raw, int kind,
                                                        bool variants) const {
    std::vector<std::pair<uint32_t, uint32_t>> result;
    // Preparation.
    std::u16string term;
    size_t i = 0;
    while (i < raw.size() && raw[i] == u'*') ++i;
    for (; i < raw.size(); ++i) {
      if (raw[i] == u'*' && !term.empty() && term.back() == u'*') continue;
      term += raw[i];
    }
    if (term.empty()) return result;
    if (term.back() != u'*') term += u'*';
    if (term.size() > 299) return result;  // longer than 298 units: refused

    // Cursors and groups.
    std::vector<RefCursor> cursors;
    std::vector<size_t> groupEnds;
    std::vector<uint32_t> termPositions;
    uint32_t P = 0;
    for (char32_t c : CodePoints(term)) {
      if (c == U'*') {
        if (cursors.size() > (groupEnds.empty() ? 0 : groupEnds.back()))
          groupEnds.push_back(cursors.size());
      } else if (c == U'?' || c == U'\uFF1F') {
        ++P;
      } else if (CIndex::KeyOfCodePoint(c)) {
        cursors.push_back({c, 0});
        termPositions.push_back(P++);
      }
    }
    if (cursors.empty()) return result;
    for (size_t m = 0; m < cursors.size(); ++m) cursors[m].offset = P - 1 - termPositions[m];

    const std::vector<std::vector<char32_t>>& sequences = sequences_.at(kind);
    for (uint32_t d = 0; d < sequences.size(); ++d) {
      std::vector<std::vector<uint64_t>> positions(cursors.size());
      bool everyCursor = true;
      for (size_t m = 0; m < cursors.size(); ++m) {
        for (size_t p = 0; p < sequences[d].size(); ++p) {
          if (Matches(sequences[d][p], cursors[m].character, variants)) positions[m].push_back(p);
        }
        everyCursor = everyCursor && !positions[m].empty();
      }
      if (!everyCursor) continue;
      const uint32_t count = CountInDocument(cursors, groupEnds, positions);
      if (count > 0) result.emplace_back(d, count);
    }
    return result;
  }

  // The passes of the matching rule in one document.
  static uint32_t CountInDocument(const std::vector<RefCursor>& cursors,
                                  const std::vector<size_t>& groupEnds,
                                  const std::vector<std::vector<uint64_t>>& positions) {
    const size_t M = cursors.size(), G = groupEnds.size();
    auto groupBegin = [&](size_t g) { return g == 0 ? size_t{0} : groupEnds[g - 1]; };
    std::vector<size_t> at(M, 0);
    std::vector<uint64_t> aligned(M);
    for (size_t m = 0; m < M; ++m) aligned[m] = positions[m][0] + cursors[m].offset;
    auto maxOver = [&](size_t begin, size_t end) {
      return *std::max_element(aligned.begin() + begin, aligned.begin() + end);
    };
    uint32_t count = 0;
    for (;;) {
      uint64_t target = maxOver(0, groupEnds[0]);
      bool ok = true, gapFailure = false;
      size_t failing = 0;
      for (size_t g = 0; g < G && ok; ++g) {
        for (size_t m = groupBegin(g); m < groupEnds[g]; ++m) {
          if (aligned[m] != aligned[groupBegin(g)]) {
            ok = false;
            failing = g;
            target = maxOver(0, groupEnds[g]);
            break;
          }
        }
      }
      for (size_t g = 0; ok && g + 1 < G; ++g) {
        const uint64_t a = aligned[groupEnds[g] - 1], b = aligned[groupEnds[g]];
        if (b < a) {
          ok = false;
          failing = g;
          target = maxOver(0, groupEnds[g]);
        } else if (b - a > 300) {
          ok = false;
          gapFailure = true;
          failing = g;
          target = maxOver(0, M);
        }
      }
      if (ok) {
        ++count;
        ++target;
      }
      for (size_t m = (ok || gapFailure) ? 0 : groupBegin(failing); m < M; ++m) {
        if (aligned[m] >= target) continue;
        if (++at[m] == positions[m].size()) return count;
        aligned[m] = positions[m][at[m]] + cursors[m].offset;
      }
    }
  }

  static void Combine(HitList& hits, const std::vector<std::pair<uint32_t, uint32_t>>& term,
                      int mode) {
    if (mode == 0) {
      hits = {};
      for (auto [d, c] : term) {
        hits.hitDocuments.push_back(d);
        hits.hitCounts.push_back(c);
      }
    } else if (mode == 1) {
      for (auto [d, c] : term) {
        auto found = std::find(hits.hitDocuments.begin(), hits.hitDocuments.end(), d);
        if (found != hits.hitDocuments.end()) {
          hits.hitCounts[found - hits.hitDocuments.begin()] += c;
        } else {
          hits.hitDocuments.push_back(d);
          hits.hitCounts.push_back(c);
        }
      }
    } else {
      HitList next;
      for (auto [d, c] : term) {
        auto found = std::find(hits.hitDocuments.begin(), hits.hitDocuments.end(), d);
        if (found == hits.hitDocuments.end()) continue;
        next.hitDocuments.push_back(d);
        next.hitCounts.push_back(c + hits.hitCounts[found - hits.hitDocuments.begin()]);
      }
      hits = next;
    }
    hits.hitCount = static_cast<int32_t>(hits.hitDocuments.size());
  }

  std::map<char32_t, size_t> groupOf_;
  std::vector<VariantGroup> groups_;
  std::map<int, std::vector<std::vector<char32_t>>> sequences_;
};

// Random material.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Between(0, static_cast<int>(items.size()) - 1)];
  }

  // A run: mostly a few keyed characters, with keyless ones here and there.
  std::u16string Text(int length, int alphabet) {
    std::u16string text;
    for (int i = 0; i < length; ++i) {
      if (Chance(8)) {
        AppendCodePoint(text, Pick(kKeyless));
      } else {
        AppendCodePoint(text, kKeyed[Between(0, alphabet - 1)]);
      }
    }
    return text;
  }

  std::vector<FixtureDocument> Documents(int alphabet) {
    std::vector<FixtureDocument> documents;
    const int count = Between(1, 25);
    for (int d = 0; d < count; ++d) {
      std::vector<IndexedRun> runs;
      const int runCount = Between(0, 4);
      const int longest = Chance(20) ? 700 : 40;
      for (int r = 0; r < runCount; ++r) {
        runs.push_back({Text(Between(0, longest), alphabet), Chance(35)});
      }
      documents.push_back(
          {"vol" + std::to_string(d / 10) + "\\" + std::to_string(d + 1) + ".htm", runs});
    }
    return documents;
  }

  std::vector<VariantGroup> Groups() {
    std::vector<VariantGroup> groups;
    const int count = Between(0, 3);
    for (int g = 0; g < count; ++g) {
      VariantGroup group;
      const int size = Between(1, 3);
      for (int i = 0; i < size; ++i) group.push_back(Pick(kGroupable));
      groups.push_back(group);
    }
    return groups;
  }

  // A term: a piece of some document's text (so that it often matches) or
  // random characters, with wildcards and keyless characters mixed in.
  std::u16string Term(const std::vector<FixtureDocument>& documents, int alphabet) {
    std::u16string term;
    if (Chance(15)) term += u'*';
    if (Chance(10)) term += u'?';
    const int pieces = Chance(30) ? Between(2, 3) : 1;
    for (int p = 0; p < pieces; ++p) {
      if (p > 0)
        term += Pick(std::vector<std::u16string>{u"*", u"*", u"**", u"*?", u"?*", u"*?*", u"?"});
      std::u16string piece;
      const FixtureDocument& document = Pick(documents);
      if (!document.runs.empty() && Chance(70)) {
        std::vector<char32_t> text = CodePoints(Pick(document.runs).text);
        if (!text.empty()) {
          const int length = Between(1, 4);
          const int start = Between(0, static_cast<int>(text.size()) - 1);
          for (int i = start; i < start + length && i < static_cast<int>(text.size()); ++i) {
            AppendCodePoint(piece, text[i]);
          }
        }
      }
      if (piece.empty()) piece = Text(Between(1, 3), alphabet);
      // Punch a '?' or '？' into the piece now and then.
      if (piece.size() > 1 && Chance(20))
        piece[Between(0, static_cast<int>(piece.size()) - 1)] = Chance(50) ? u'?' : u'\uFF1F';
      // ASCII letters reject the query; keep them rare.
      for (char16_t& u : piece) {
        if (u == u'a' && !Chance(10)) u = u'\u3002';
      }
      term += piece;
    }
    if (Chance(15)) term += u'*';
    if (Chance(10)) term += u'?';
    return term;
  }

  std::u16string Query(const std::vector<FixtureDocument>& documents, int alphabet) {
    std::u16string query;
    if (Chance(10)) query += u"  ";
    const int terms = Between(1, 3);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) query += Chance(20) ? u"  " : u" ";
      query += Term(documents, alphabet);
    }
    if (Chance(10)) query += u" ";
    return query;
  }

 private:
  std::mt19937 random_;
};

std::string Describe(const std::u16string& text) {
  std::string out;
  for (char32_t c : CodePoints(text)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, c < 0x80 ? "%c" : "<%X>", static_cast<unsigned>(c));
    out += hex;
  }
  return out;
}

std::string Describe(const HitList& hits) {
  std::string out;
  for (size_t i = 0; i < hits.hitDocuments.size(); ++i) {
    out += std::to_string(hits.hitDocuments[i]) + ":" + std::to_string(hits.hitCounts[i]) + " ";
  }
  return out + "(" + std::to_string(hits.hitCount) + ")";
}

void CheckCollection(uint32_t seed, int queries) {
  Generator generate(seed);
  const int alphabet = generate.Between(3, static_cast<int>(kKeyed.size()));
  const std::vector<FixtureDocument> documents = generate.Documents(alphabet);
  const std::vector<VariantGroup> groups = generate.Groups();
  TempDir dir;
  // Odd seeds read phrases through the character pairs; even seeds through
  // the character lists alone. Seeds 1, 5, 9, ... write the pairs in runs of
  // a few items, so that lists are merged from many segments; seeds 3, 7,
  // ... in one run, from which every pair seen twice is chosen for triples.
  // Seeds 3, 11, 19, ... pair only the characters at least as frequent as
  // the average one, so that phrases mix pair lists with the lists of
  // unpaired characters and of paired ones beside them.
  const bool pairs = seed % 2 == 1;
  std::optional<size_t> pairedShare;
  if (seed % 8 == 3) pairedShare = static_cast<size_t>(alphabet);
  ASSERT_TRUE(BuildCollection(dir.path(), documents, groups, true, pairs && seed % 4 == 1 ? 5 : 0,
                              pairedShare));
  if (!pairs) {
    for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
      std::filesystem::remove(PairHeaderPath(dir.path(), u"Index", kind));
    }
  }
  const Reference reference(documents, groups);

  std::vector<std::u16string> texts;
  for (int q = 0; q < queries; ++q) texts.push_back(generate.Query(documents, alphabet));

  for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
    CIndex index;
    ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", kind));
    HitList expected;  // what the index should hold after each query
    for (const std::u16string& original : texts) {
      for (bool variants : {false, true}) {
        for (bool all : {true, false}) {
          std::u16string text = original;
          const int result = all ? index.Search(index.MakeQuery(text, variants), false)
                                 : index.Search(index.MakeQuery(text, variants), true);
          const std::optional<HitList> reference_hits =
              reference.Search(original, all, kind, variants);
          SCOPED_TRACE(testing::Message()
                       << "seed " << seed << " set " << kind << " query \"" << Describe(original)
                       << "\" " << (all ? "and" : "or") << (variants ? " variants" : ""));
          if (!reference_hits) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(text, original);
          } else {
            expected = *reference_hits;
          }
          const HitList& actual = index.GetHitList();
          ASSERT_EQ(Describe(actual), Describe(expected));
        }
      }
    }
  }
}

TEST(SearchReference, RandomCollectionsMatchTheReference) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    CheckCollection(seed, 25);
    if (HasFatalFailure()) return;
  }
}

// Over-long terms and lone '?' groups follow their documented rules in the
// reference as well; a few hand-written queries make sure they are covered.
TEST(SearchReference, DocumentedRulesForLongTermsAndWildcardGroups) {
  const std::vector<FixtureDocument> documents = {
      {"v\\1.htm", {MainRun(u"學之習" + std::u16string(290, u'而') + u"學習之")}},
      {"v\\2.htm", {MainRun(u"學習"), NoteRun(u"學而習")}},
  };
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), documents));
  const Reference reference(documents, {});
  const std::u16string longest = std::u16string(298, u'而');
  const std::vector<std::u16string> queries = {
      u"學*?*習", u"?*習",         u"學*?",        u"?*?",           u"學*?*?*之",
      longest,    longest + u"而", longest + u"*", longest + u"*而", u"學 " + longest + u"而",
  };
  for (int kind : {indexKindFull, indexKindMain}) {
    CIndex index;
    ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", kind));
    for (const std::u16string& query : queries) {
      for (bool all : {true, false}) {
        std::u16string text = query;
        all ? index.Search(index.MakeQuery(text, false), false)
            : index.Search(index.MakeQuery(text, false), true);
        SCOPED_TRACE(testing::Message()
                     << "query of " << query.size() << " units " << (all ? "and" : "or"));
        EXPECT_EQ(Describe(index.GetHitList()),
                  Describe(*reference.Search(query, all, kind, false)));
      }
    }
  }
}

// A phrase of one key repeated (之?之, 之之, a variant pair of one group) is
// read through that key's list once; with and without the pair lists it
// counts what the reference counts, overlapping occurrences included, and
// pages where the key stands fewer times than the phrase needs find nothing.
TEST(SearchReference, RepeatedCharacterPhrasesMatchTheReference) {
  const std::vector<FixtureDocument> documents = {
      {"v\\1.htm", {MainRun(u"之而之而之之之。之學之"), NoteRun(u"之")}},
      {"v\\2.htm", {MainRun(u"學之学"), NoteRun(u"之而之")}},
      {"v\\3.htm", {MainRun(u"之")}},
      {"v\\4.htm", {MainRun(u"而之之而之之")}},
  };
  const std::vector<VariantGroup> groups = {{U'學', U'学'}};
  const std::vector<std::u16string> queries = {
      u"之?之", u"之之",  u"之??之",   u"之?之?之", u"之之之",    u"學?學",
      u"學?学", u"之*之", u"之?之 而", u"之?之之",  u"之??之?之",
  };
  for (const bool pairs : {false, true}) {
    TempDir dir;
    ASSERT_TRUE(BuildCollection(dir.path(), documents, groups));
    if (!pairs) {
      for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
        std::filesystem::remove(PairHeaderPath(dir.path(), u"Index", kind));
      }
    }
    const Reference reference(documents, groups);
    for (int kind : {indexKindFull, indexKindMain}) {
      CIndex index;
      ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", kind));
      for (const std::u16string& query : queries) {
        for (const bool variants : {false, true}) {
          std::u16string text = query;
          index.Search(index.MakeQuery(text, variants), false);
          SCOPED_TRACE(testing::Message()
                       << "query \"" << Describe(query) << "\" set " << kind
                       << (pairs ? " pairs" : "") << (variants ? " variants" : ""));
          EXPECT_EQ(Describe(index.GetHitList()),
                    Describe(*reference.Search(query, true, kind, variants)));
        }
      }
    }
  }
}

}  // namespace
