// The in-document matchers on plain position lists: the group matcher's
// passes, and the phrase and gap matchers, which must count exactly what the
// passes count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "index/gapmatcher.h"
#include "index/groupmatcher.h"
#include "index/phrasematcher.h"

namespace {

using Values = std::vector<uint64_t>;

std::vector<PositionRun> Runs(const std::vector<Values>& values) {
  std::vector<PositionRun> runs;
  for (const Values& v : values) runs.push_back(PositionRun{v.data(), v.size()});
  return runs;
}

uint32_t CountGroups(const std::vector<Values>& values, const std::vector<uint32_t>& groupEnd) {
  GroupMatcher matcher;
  const std::vector<PositionRun> runs = Runs(values);
  return matcher.Count(runs.data(), runs.size(), groupEnd.data(), groupEnd.size());
}

uint32_t CountPhrase(const std::vector<Values>& values) {
  PhraseMatcher matcher;
  std::vector<uint32_t> sizes;
  for (const Values& v : values) sizes.push_back(static_cast<uint32_t>(v.size()));
  uint32_t matches = 0;
  EXPECT_TRUE(matcher.Count(
      values.size(), sizes.data(),
      [&](size_t m, uint64_t* out, size_t& count, uint64_t) {
        std::copy(values[m].begin(), values[m].end(), out);
        count = values[m].size();
        return true;
      },
      matches));
  return matches;
}

// Ascending distinct values below limit, at least one.
Values RandomValues(std::mt19937& random, size_t count, uint64_t limit) {
  std::set<uint64_t> values;
  while (values.size() < count) values.insert(random() % limit);
  return Values(values.begin(), values.end());
}

TEST(GroupMatcher, PassesCountChainsOfGroups) {
  const struct {
    const char* name;
    std::vector<Values> values;
    std::vector<uint32_t> groupEnd;
    uint32_t matches;
  } cases[] = {
      {"one character: every position", {{3, 5, 9}}, {1}, 3},
      {"phrase: shared alignedPositions", {{1, 4, 7}, {4, 7, 9}}, {2}, 2},
      {"gap within 300", {{10}, {10, 310}}, {1, 2}, 1},
      {"gap of 301 fails", {{10}, {311}}, {1, 2}, 0},
      {"second group behind the first", {{10}, {5}}, {1, 2}, 0},
      {"each first character counts with a later second one", {{1, 2, 3}, {4}}, {1, 2}, 3},
      {"three groups", {{1, 20}, {5, 25}, {9, 30}}, {1, 2, 3}, 2},
      {"a group of two in the middle", {{1}, {8, 9}, {9, 12}, {20}}, {1, 3, 4}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountGroups(c.values, c.groupEnd), c.matches) << c.name;
  }
}

TEST(GroupMatcher, ReportsEachMatchWithEveryCharacter) {
  GroupMatcher matcher;
  const std::vector<Values> values = {{1, 20}, {5, 25}};
  const std::vector<PositionRun> runs = Runs(values);
  const uint32_t groupEnd[] = {1, 2};
  std::vector<Values> seen;
  matcher.Match(runs.data(), 2, groupEnd, 2, [&](const uint64_t* aligned) {
    seen.push_back({aligned[0], aligned[1]});
  });
  EXPECT_EQ(seen, (std::vector<Values>{{1, 5}, {20, 25}}));
}

// The fast paths against the passes, on random documents: dense and sparse,
// and (for the phrase) ranges too wide for the bitmap.
TEST(FastMatchers, AgreeWithThePasses) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const uint64_t limit = round % 4 == 3 ? (uint64_t{1} << 23) : 64 + random() % 1500;
    const size_t characters = 2 + random() % 3;
    std::vector<Values> values;
    for (size_t m = 0; m < characters; ++m) {
      const size_t count = 1 + random() % (round % 4 == 3 ? 3000 : 60);
      values.push_back(RandomValues(random, count, limit));
    }
    EXPECT_EQ(CountPhrase(values), CountGroups(values, {static_cast<uint32_t>(characters)}))
        << "round " << round;
    const std::vector<Values> two(values.begin(), values.begin() + 2);
    const std::vector<PositionRun> runs = Runs(two);
    EXPECT_EQ(CountGapMatches(runs[0], runs[1]), CountGroups(two, {1, 2})) << "round " << round;
  }
}

TEST(PhraseMatcher, DamagedEntryIsReported) {
  PhraseMatcher matcher;
  const uint32_t sizes[] = {2, 1};
  uint32_t matches = 0;
  EXPECT_FALSE(matcher.Count(
      2, sizes,
      [](size_t m, uint64_t* out, size_t& count, uint64_t) {
        out[0] = 5;
        count = 1;
        return m == 1;  // the longer entry is decoded second and fails
      },
      matches));
}

// Found by the index fuzz target: the bitmap intersection wrote each value
// of the longer character at the end of the kept ones, so a kept list that
// filled its buffer exactly was overrun by one when every kept value was
// found and the longer list went on; a damaged entry repeating a value
// overran it by as many repeats. Sizes equal to the values, so that the
// buffers have no room to spare.
TEST(PhraseMatcher, RegressionBitmapIntersectionStaysInItsBuffer) {
  Values shorter, longer;
  for (uint64_t v = 100; v < 140; ++v) shorter.push_back(v);
  longer = shorter;
  longer.push_back(141);
  EXPECT_EQ(CountPhrase({shorter, longer}), 40u);
  EXPECT_EQ(CountPhrase({shorter, longer, longer}), 40u);

  const Values repeated(500, 120);  // a damaged entry: one value, many times
  PhraseMatcher matcher;
  const uint32_t sizes[] = {40, 500};
  uint32_t matches = 0;
  EXPECT_TRUE(matcher.Count(
      2, sizes,
      [&](size_t m, uint64_t* out, size_t& count, uint64_t) {
        const Values& v = m == 0 ? shorter : repeated;
        std::copy(v.begin(), v.end(), out);
        count = v.size();
        return true;
      },
      matches));
}

}  // namespace
