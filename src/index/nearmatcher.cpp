#include "index/nearmatcher.h"

#include <algorithm>

void KeepNear(std::vector<std::vector<MatchSpan>>& spans, uint32_t near) {
  const size_t T = spans.size();
  if (T < 2) return;
  // Per term, its matches' first and last positions, each sorted: the match
  // after x that begins soonest and the one before x that ends latest are
  // the only ones to test.
  std::vector<std::vector<uint64_t>> firsts(T), lasts(T);
  for (size_t t = 0; t < T; ++t) {
    for (const MatchSpan& span : spans[t]) {
      firsts[t].push_back(span.first);
      lasts[t].push_back(span.last);
    }
    std::sort(firsts[t].begin(), firsts[t].end());
    std::sort(lasts[t].begin(), lasts[t].end());
  }
  auto nearTo = [&](const MatchSpan& x, size_t u) {
    const auto after = std::upper_bound(firsts[u].begin(), firsts[u].end(), x.last);
    if (after != firsts[u].end() && *after - x.last - 1 <= near) return true;
    const auto before = std::lower_bound(lasts[u].begin(), lasts[u].end(), x.first);
    return before != lasts[u].begin() && x.first - *(before - 1) - 1 <= near;
  };
  for (size_t t = 0; t < T; ++t) {
    std::erase_if(spans[t], [&](const MatchSpan& x) {
      for (size_t u = 0; u < T; ++u) {
        if (u != t && !nearTo(x, u)) return true;
      }
      return false;
    });
  }
}
