// The query set of the peer benchmark and its translation into what each
// peer understands: a ripgrep command over the page-text file (one page a
// line) and an SQLite FTS5 MATCH expression for the trigram tokenizer.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PeerQuery {
  std::string label;    // what the query stands for, e.g. "2 chars, frequent"
  std::string keyword;  // UTF-8, terms separated by spaces, as typed
  bool any = false;     // "or" instead of "and"
  bool variants = false;
  // Why the peers' document counts may differ from ours on this query.
  std::string difference = "—";
};

// The queries, in table order.
std::vector<PeerQuery> PeerQuerySet();

// The terms of a keyword (split at spaces), UTF-8.
std::vector<std::string> KeywordTerms(const std::string& keyword);

// A term as a regular expression (ripgrep's default engine and PCRE2 agree on
// it): '?' any one character, '*' 0 to 300 characters; leading and trailing
// wildcards are dropped, as the engine ignores them. groupOf maps a character
// (UTF-8) to the members of its variant group (empty: none); with it, grouped
// characters become a class of their group. Returns nothing when no literal
// character is left.
using VariantLookup = std::vector<std::string> (*)(const std::string& character,
                                                   const void* context);
std::optional<std::string> TermRegex(const std::string& term, VariantLookup groupOf = nullptr,
                                     const void* context = nullptr);

// Whether a term has a wildcard.
bool HasWildcard(const std::string& term);

// The FTS5 MATCH expression of a query: every term a quoted phrase joined by
// AND or OR. Nothing when FTS5 cannot answer it: a term shorter than three
// characters (trigrams), a wildcard (the trigram LIKE/GLOB of SQLite 3.40
// finds nothing for CJK text), or variants.
std::optional<std::string> FtsExpression(const PeerQuery& query);

// The UTF-8 characters of a text.
std::vector<std::string> Utf8Characters(const std::string& text);
