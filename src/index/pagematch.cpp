/*
 * Gives every in-scope character that has an index key a position, then finds each query term's
 * matches among those positions and turns them back into indexes into the cell text. When the
 * query counts matches, every term's matches become spans for the MatchRefiner, and only the ones
 * it keeps are returned. MarkCountedMatches runs that search over a composed cell and picks the
 * matches not already fully highlighted. It then plans byte insertions of highlight ends, anchors
 * and starts, and rebuilds the cell with them in offset order.
 */
#include "index/pagematch.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "index/groupmatcher.h"
#include "index/index.h"
#include "index/matchrefiner.h"
#include "index/query.h"
#include "index/variants.h"
#include "store/hitmarks.h"
#include "store/pageframe.h"

namespace {

// Whether the page character can stand for the query character.
bool Matches(const QueryCharacter& wanted, char32_t c, const VariantTable& variants) {
  // A variant key minus variantKeyBase indexes the variant groups; a key beyond the table matches
  // only the exact code point.
  if (wanted.key >= variantKeyBase) {
    const std::vector<VariantGroup>& groups = variants.Groups();
    const size_t g = wanted.key - variantKeyBase;
    if (g < groups.size()) {
      return std::find(groups[g].begin(), groups[g].end(), c) != groups[g].end();
    }
    return c == wanted.codePoint;
  }
  // A page character with no index key never matches a plain key.
  const std::optional<uint32_t> key = IndexKeyOf(c);
  return key && *key == wanted.key;
}

}  // namespace

std::vector<PageMatch> FindPageMatches(const std::vector<PageCharacter>& text, int scopeMode,
                                       const Query& query, const VariantTable& variants) {
  // The characters in scope that take a position, and their positions.
  const bool sections = query.Rule() == PositionRule::sections;
  std::vector<size_t> keyed;
  std::vector<uint64_t> positions;
  uint64_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i].codePoint;
    if (!InScope(text[i], scopeMode) || !IndexKeyOf(c)) continue;
    if (sections && IsPunctuation(c)) continue;
    // Under the sections rule, a change of section between two keyed characters skips kSectionGap
    // positions: after positions 0, 1, 2, a new section's first character gets 3 + kSectionGap.
    if (sections && !keyed.empty() && text[keyed.back()].section != text[i].section) {
      next += kSectionGap;
    }
    keyed.push_back(i);
    // Positions rise strictly, so lower_bound in characterAt lands on the exact entry for a
    // position taken from this list.
    positions.push_back(next++);
  }
  // The cell character at a position.
  auto characterAt = [&](uint64_t position) {
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    return keyed[static_cast<size_t>(at - positions.begin())];
  };
  std::vector<PageMatch> matches;
  GroupMatcher matcher;
  std::vector<std::vector<uint64_t>> values;
  std::vector<PositionRun> runs;
  // Every match of one term, as its characters' alignedPositions.
  auto matchTerm = [&](const QueryTerm& term, auto&& onMatch) {
    if (!term.Searchable()) return;
    const size_t M = term.characters.size();
    values.assign(M, {});
    runs.assign(M, PositionRun{});
    bool possible = true;
    for (size_t m = 0; m < M && possible; ++m) {
      // Adding each character's offset gives every character of one match the same aligned value,
      // which is what GroupMatcher looks for across the runs.
      const uint64_t offset = term.Offset(m);
      for (size_t p = 0; p < keyed.size(); ++p) {
        if (Matches(term.characters[m], text[keyed[p]].codePoint, variants)) {
          values[m].push_back(positions[p] + offset);
        }
      }
      // A term character with no candidate on the page ends the loop, and the matcher is never
      // called for that term.
      possible = !values[m].empty();
      runs[m] = PositionRun{values[m].data(), values[m].size()};
    }
    if (!possible) return;
    // The runs point into values, which is rebuilt for each term, so a run is only valid during
    // this call.
    matcher.Match(runs.data(), M, term.groupEnd.data(), term.groupEnd.size(), onMatch);
  };
  auto pageMatch = [&](size_t t, const uint64_t* aligned) {
    const QueryTerm& term = query.Terms()[t];
    PageMatch match;
    match.term = t;
    for (size_t m = 0; m < term.characters.size(); ++m) {
      // Subtracting the offset again recovers each character's own position, and from it the cell
      // character.
      match.characters.push_back(characterAt(aligned[m] - term.Offset(m)));
    }
    return match;
  };
  if (!query.CountsMatches()) {
    for (size_t t = 0; t < query.Terms().size(); ++t) {
      matchTerm(query.Terms()[t],
                [&](const uint64_t* aligned) { matches.push_back(pageMatch(t, aligned)); });
    }
    return matches;
  }

  // Matches counted one by one: the refiner keeps the same ones as the
  // index does (matchrefiner.h), found over the same positions.
  const MatchRefiner refiner(query);
  const std::vector<QueryTerm>& terms = query.Terms();
  const std::vector<QueryTerm>& phrases = query.PartOfPhrases();
  std::vector<std::vector<PageMatch>> found(terms.size());
  std::vector<std::vector<MatchSpan>> termSpans(terms.size()), phraseSpans(phrases.size());
  for (size_t t = 0; t < terms.size(); ++t) {
    matchTerm(terms[t], [&](const uint64_t* aligned) {
      termSpans[t].push_back(
          SpanOfMatch(terms[t], aligned, static_cast<uint32_t>(found[t].size())));
      found[t].push_back(pageMatch(t, aligned));
    });
  }
  for (size_t p = 0; p < phrases.size(); ++p) {
    // A phrase the refiner does not use is never matched.
    if (!refiner.PhraseUsed(p)) continue;
    matchTerm(phrases[p], [&](const uint64_t* aligned) {
      phraseSpans[p].push_back(SpanOfMatch(phrases[p], aligned, 0));
    });
  }
  // Refine removes spans from termSpans in place; the ones left are the counted matches.
  refiner.Refine(termSpans, phraseSpans);
  for (size_t t = 0; t < terms.size(); ++t) {
    for (const MatchSpan& span : termSpans[t]) matches.push_back(std::move(found[t][span.id]));
  }
  return matches;
}

void MarkCountedMatches(std::string& cell, int scopeMode, const Query& query,
                        const VariantTable& variants, int& anchorCounter) {
  std::vector<PageCharacter> text = ReadCellText(cell);
  std::vector<PageMatch> matches = FindPageMatches(text, scopeMode, query, variants);
  std::vector<const PageMatch*> hidden;
  for (const PageMatch& match : matches) {
    bool visible = true;
    // A match counts as visible only if every one of its characters is already marked.
    for (size_t i : match.characters) visible = visible && text[i].marked;
    if (!visible) hidden.push_back(&match);
  }
  // With nothing hidden, no insertion is made and the cell keeps every byte.
  if (hidden.empty()) return;
  // Text order; one mark for matches of equal characters (a term given twice).
  std::stable_sort(hidden.begin(), hidden.end(), [](const PageMatch* a, const PageMatch* b) {
    // Vectors compare element by element, which gives text order by first character, then by the
    // characters after it.
    return a->characters < b->characters;
  });
  hidden.erase(std::unique(hidden.begin(), hidden.end(),
                           [](const PageMatch* a, const PageMatch* b) {
                             return a->characters == b->characters;
                           }),
               hidden.end());

  // Insertions into the cell, by byte offset. Where one highlight ends and
  // another begins at the same offset (matches that share no character but
  // touch, as chains of a '*' term do), the end goes first, then the anchor,
  // then the start: a highlight never holds another or an empty one.
  enum Rank { kEnd, kAnchor, kStart };
  struct Insertion {
    size_t offset;
    Rank rank;
    std::string bytes;
  };
  std::vector<Insertion> insertions;
  auto insert = [&](size_t offset, Rank rank, std::string_view bytes) {
    insertions.push_back(Insertion{offset, rank, std::string(bytes)});
  };
  for (const PageMatch* match : hidden) {
    std::string anchor;
    AppendHitAnchor(anchor, anchorCounter);
    // AppendHitAnchor may add nothing, and then no anchor goes in.
    if (!anchor.empty()) insert(text[match->First()].offset, kAnchor, anchor);
    const QueryTerm& term = query.Terms()[match->term];
    size_t from = 0;
    // groupEnd holds each group's end, exclusive, in the match's characters; each group is
    // highlighted from its first to its last character.
    for (const uint32_t end : term.groupEnd) {
      const size_t first = match->characters[from];
      const size_t last = match->characters[end - 1];
      from = end;
      // Stretches of in-scope characters not yet highlighted, with no tag
      // between neighbours.
      size_t open = SIZE_MAX;  // index of the stretch's first character
      // The loop runs one step past last, so a stretch still open at the end is closed there.
      for (size_t i = first; i <= last + 1; ++i) {
        const bool take = i <= last && InScope(text[i], scopeMode) && !text[i].marked;
        // If the previous character's bytes do not end where this one starts, other bytes such as
        // a tag lie between them, so the highlight is ended and a new one begins.
        const bool joined = open != SIZE_MAX && i <= last &&
                            text[i - 1].offset + text[i - 1].length == text[i].offset;
        if (open != SIZE_MAX && !(take && joined)) {
          insert(text[i - 1].offset + text[i - 1].length, kEnd, kHitEnd);
          open = SIZE_MAX;
        }
        if (take) {
          if (open == SIZE_MAX) {
            insert(text[i].offset, kStart, kHitStart);
            open = i;
          }
          // Marking characters as they are highlighted stops a later group or match from
          // highlighting them again.
          text[i].marked = true;
        }
      }
    }
  }
  // Among insertions with equal offset and rank, the stable sort keeps the order they were planned
  // in.
  std::stable_sort(insertions.begin(), insertions.end(),
                   [](const Insertion& a, const Insertion& b) {
                     return a.offset != b.offset ? a.offset < b.offset : a.rank < b.rank;
                   });
  std::string out;
  out.reserve(cell.size() + insertions.size() * kHitStart.size());
  size_t at = 0;
  for (const Insertion& insertion : insertions) {
    // Insertion offsets refer to the original cell, so each one copies the cell's bytes up to its
    // offset before adding its own.
    out.append(cell, at, insertion.offset - at);
    out += insertion.bytes;
    at = insertion.offset;
  }
  out.append(cell, at, std::string::npos);
  cell.swap(out);
}
