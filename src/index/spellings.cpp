/*
 * For every query term with at least two variant forms, each form is searched on its own inside
 * the given documents, and the documents holding it and its total hits are recorded. Forms beyond
 * the per-term limit are only counted.
 */
#include "index/spellings.h"

#include <algorithm>

#include "index/index.h"
#include "index/query.h"

SpellingReport SearchSpellings(CIndex& index, const Query& query,
                               const std::vector<uint32_t>& documents) {
  SpellingReport report;
  if (!query.Accepted() || !query.VariantsOn() || !index.IsOpen()) return report;
  // The documents are sorted and deduplicated into an ascending list before matching.
  std::vector<uint32_t> within = documents;
  std::sort(within.begin(), within.end());
  within.erase(std::unique(within.begin(), within.end()), within.end());
  const std::vector<QueryTerm>& terms = query.Terms();
  for (size_t t = 0; t < terms.size(); ++t) {
    const std::vector<std::u16string> forms = index.ExpandVariants(terms[t].text);
    if (forms.size() < 2) continue;
    for (size_t f = 0; f < forms.size(); ++f) {
      // For example, with 70 forms, forms 0 to 63 are searched and 6 are added to notSearched.
      if (f >= kMaxSpellingsPerTerm) {
        report.notSearched += forms.size() - f;
        break;
      }
      Spelling spelling;
      spelling.term = t;
      spelling.text = forms[f];
      // With no documents, each form is still reported, with no documents and 0 hits.
      if (!within.empty()) {
        std::vector<uint32_t> counts;
        index.MatchTermWithin(PrepareTerm(forms[f], nullptr, query.Rule()), within,
                              spelling.documents, counts);
        for (uint32_t count : counts) spelling.hits += count;
      }
      report.spellings.push_back(std::move(spelling));
    }
  }
  return report;
}
