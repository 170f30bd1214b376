// Positions: which characters of a text take a position in an index set,
// and the rule a collection was built with.
//
// Two rules exist. "specified": every character with an index key takes the
// next position, across paragraphs and headings (the positions every reader
// of the index format knows). "sections": punctuation takes no position (a
// phrase matches with or without the commas an editor added, and the query
// drops punctuation the same way), and the first character after a heading
// lies kSectionGap positions further on than its neighbour would, so that
// no phrase, '?' or '*' of a query reaches from one section into the next.
// Both make files of the same format; a collection records its rule in its
// build stamp (PositionRuleOfStamp), and one without the line has the
// specified rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class PositionRule { specified, sections };

// Positions skipped at a heading under the sections rule: more than a '*'
// (kMaxGap) and the '?' of the longest term (kMaxTermUnits) together can
// span, so the gap check of a query always fails across it.
inline constexpr uint32_t kSectionGap = 1024;

// Whether a character is punctuation: Unicode's punctuation classes (Pc, Pd,
// Ps, Pe, Pi, Pf, Po, from UnicodeData.txt 15.0), and the full-width tilde
// U+FF5E, which Chinese and Japanese texts use as a dash. The full-width
// question mark U+FF1F is punctuation too, but stays a wildcard in a query.
bool IsPunctuation(char32_t codePoint);

// The build stamp's line of a rule ("positions sections\n"), and the rule a
// stamp records: the value of its "positions" line; a stamp without one (an
// older collection, another builder) has the specified rule. Lines with other
// keys are passed over.
std::string PositionStampLine(PositionRule rule);
PositionRule PositionRuleOfStamp(std::string_view stamp);
// "specified" / "sections".
const char* PositionRuleName(PositionRule rule);
