#include "index/nearmatcher.h"

#include <algorithm>

namespace {

// Whether a term's matches ascend by their first and by their last
// positions (a phrase's, as found, do).
bool SpansAscend(const MatchSpan* spans, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    if (spans[i].first < spans[i - 1].first || spans[i].last < spans[i - 1].last) return false;
  }
  return true;
}

// The matches of x with a match of y within near characters, as
// CountNear's test for two terms, without its bookkeeping of places.
uint64_t CountNearOf(const AlignedMatches& x, const AlignedMatches& y, uint32_t near) {
  const uint64_t* ys = y.values;
  const size_t n = y.count;
  size_t a = 0, b = 0;
  uint64_t kept = 0;
  for (size_t i = 0; i < x.count; ++i) {
    const uint64_t first = x.values[i] - x.toFirst;
    const uint64_t last = x.values[i] - x.toLast;
    while (a < n && ys[a] - y.toFirst <= last) ++a;
    while (b < n && ys[b] - y.toLast < first) ++b;
    const bool afterNear = a < n && ys[a] - y.toFirst - last - 1 <= near;
    const bool beforeNear = b > 0 && first - (ys[b - 1] - y.toLast) - 1 <= near;
    kept += afterNear | beforeNear;
  }
  return kept;
}

// Two terms with few matches each (之 人 on most pages: four and three):
// every pair tested, both ways at once, without a branch. The merges of
// CountNearOf move once or not at all at most steps, in no order the
// predictor learns, and a page's two merges took a third of 之 人 within 10.
// y's matches kept are bits of one word, so y has at most 64.
constexpr size_t kEveryPairLimit = 64;

uint64_t CountNearEveryPair(const AlignedMatches& x, const AlignedMatches& y, uint32_t near) {
  const uint64_t* ys = y.values;
  const size_t n = y.count;
  uint64_t keptX = 0, keptY = 0;
  for (size_t i = 0; i < x.count; ++i) {
    // y's match w begins after x's ends with at most near between when
    // w - toFirst - last - 1 <= near, ends before x's begins when
    // first - (w - toLast) - 1 <= near; a difference below 0 wraps to a
    // large number, as for matches sharing a character.
    const uint64_t afterFrom = x.values[i] - x.toLast + 1 + y.toFirst;
    const uint64_t beforeTo = x.values[i] - x.toFirst - 1 + y.toLast;
    uint64_t any = 0;
    for (size_t j = 0; j < n; ++j) {
      const uint64_t pairs =
          static_cast<uint64_t>(ys[j] - afterFrom <= near) | (beforeTo - ys[j] <= near);
      any |= pairs;
      keptY |= pairs << j;
    }
    keptX += any;
  }
  // A plain loop: without the processor's own count (not assumed by the
  // build) std::popcount is a library call.
  uint64_t keptYCount = 0;
  for (size_t j = 0; j < n; ++j) keptYCount += (keptY >> j) & 1;
  return (x.counted ? keptX : 0) + (y.counted ? keptYCount : 0);
}

}  // namespace

uint64_t CountNear(const AlignedMatches* terms, size_t T, uint32_t near) {
  uint64_t kept = 0;
  if (T < 2) {
    for (size_t t = 0; t < T; ++t) kept += terms[t].counted ? terms[t].count : 0;
    return kept;
  }
  if (T == 2) {  // the usual query
    const AlignedMatches& x = terms[0];
    const AlignedMatches& y = terms[1];
    if (y.count <= kEveryPairLimit && x.count * y.count <= kEveryPairLimit) {
      return CountNearEveryPair(x, y, near);
    }
    return (x.counted ? CountNearOf(x, y, near) : 0) + (y.counted ? CountNearOf(y, x, near) : 0);
  }
  // As KeepNear's test, on the matches themselves as the sorted lists: for
  // a match x of term t and every other term u, the first match of u
  // beginning after x ends and the last one ending before x begins; both
  // places only move forward as x does. Values out of order (a damaged
  // list) give some count, never a read outside the lists.
  thread_local std::vector<size_t> places;
  places.resize(2 * T);
  size_t* after = places.data();
  size_t* before = places.data() + T;
  for (size_t t = 0; t < T; ++t) {
    if (!terms[t].counted) continue;
    std::fill(places.begin(), places.end(), 0);
    const AlignedMatches& x = terms[t];
    for (size_t i = 0; i < x.count; ++i) {
      const uint64_t first = x.values[i] - x.toFirst;
      const uint64_t last = x.values[i] - x.toLast;
      bool nearAll = true;
      for (size_t u = 0; u < T && nearAll; ++u) {
        if (u == t) continue;
        const AlignedMatches& y = terms[u];
        const uint64_t* ys = y.values;
        const size_t n = y.count;
        size_t a = after[u], b = before[u];
        while (a < n && ys[a] - y.toFirst <= last) ++a;
        while (b < n && ys[b] - y.toLast < first) ++b;
        after[u] = a;
        before[u] = b;
        nearAll = (a < n && ys[a] - y.toFirst - last - 1 <= near) ||
                  (b > 0 && first - (ys[b - 1] - y.toLast) - 1 <= near);
      }
      kept += nearAll;
    }
  }
  return kept;
}

void KeepNear(std::vector<std::vector<MatchSpan>>& spans, uint32_t near) {
  const size_t T = spans.size();
  if (T < 2) return;
  // Per term, its matches' first and last positions, each sorted: the match
  // after x that begins soonest and the one before x that ends latest are
  // the only ones to test. A search calls this once per listed page, so the
  // lists are kept between calls instead of allocated anew each time.
  thread_local std::vector<std::vector<uint64_t>> firsts, lasts;
  thread_local std::vector<size_t> after, before;
  if (firsts.size() < T) {
    firsts.resize(T);
    lasts.resize(T);
  }
  after.resize(T);
  before.resize(T);
  for (size_t t = 0; t < T; ++t) {
    firsts[t].clear();
    lasts[t].clear();
    for (const MatchSpan& span : spans[t]) {
      firsts[t].push_back(span.first);
      lasts[t].push_back(span.last);
    }
    if (!std::is_sorted(firsts[t].begin(), firsts[t].end())) {
      std::sort(firsts[t].begin(), firsts[t].end());
    }
    if (!std::is_sorted(lasts[t].begin(), lasts[t].end())) {
      std::sort(lasts[t].begin(), lasts[t].end());
    }
  }
  // after[u]: the first of u's firsts beyond x.last; before[u]: the first of
  // u's lasts not before x.first. They only move forward while x's first
  // and last positions ascend, which makes the test of a page linear; in
  // any other order they are searched for.
  auto nearTo = [&](const MatchSpan& x, size_t u, bool ordered) {
    const std::vector<uint64_t>& f = firsts[u];
    const std::vector<uint64_t>& l = lasts[u];
    size_t a, b;
    if (ordered) {
      a = after[u];
      while (a < f.size() && f[a] <= x.last) ++a;
      after[u] = a;
      b = before[u];
      while (b < l.size() && l[b] < x.first) ++b;
      before[u] = b;
    } else {
      a = static_cast<size_t>(std::upper_bound(f.begin(), f.end(), x.last) - f.begin());
      b = static_cast<size_t>(std::lower_bound(l.begin(), l.end(), x.first) - l.begin());
    }
    if (a < f.size() && f[a] - x.last - 1 <= near) return true;
    return b > 0 && x.first - l[b - 1] - 1 <= near;
  };
  for (size_t t = 0; t < T; ++t) {
    const bool ordered = SpansAscend(spans[t].data(), spans[t].size());
    std::fill(after.begin(), after.end(), 0);
    std::fill(before.begin(), before.end(), 0);
    size_t out = 0;
    for (const MatchSpan& x : spans[t]) {
      bool kept = true;
      for (size_t u = 0; u < T && kept; ++u) {
        if (u != t) kept = nearTo(x, u, ordered);
      }
      if (kept) spans[t][out++] = x;
    }
    spans[t].resize(out);
  }
}
