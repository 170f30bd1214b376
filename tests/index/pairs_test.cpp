// The character pairs written beside each index set: a companion that does
// not belong to its set is not used, one of an older version answers as it
// did, pairs of characters that are not paired are found through the
// characters' lists, and a damaged companion gives defined results without
// reading outside its files. (That phrases read through pairs find what the
// character lists find is the reference test's work.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "index/index.h"
#include "index/pairset.h"
#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Documents over a few characters, so that pairs repeat across documents
// and within them; every third has an annotation.
std::vector<FixtureDocument> Documents(int count, int length) {
  const std::u16string alphabet = u"之而學習乎";
  std::vector<FixtureDocument> documents;
  uint32_t state = 12345;
  for (int d = 0; d < count; ++d) {
    std::u16string text;
    for (int i = 0; i < length + d % 7; ++i) {
      state = state * 1103515245u + 12345u;
      text += alphabet[(state >> 16) % alphabet.size()];
      if (i % 11 == 10) text += u'。';
    }
    std::vector<IndexedRun> runs = {MainRun(text)};
    if (d % 3 == 0) runs.push_back(NoteRun(text.substr(0, 9)));
    documents.emplace_back("vol1\\" + std::to_string(1000 + d) + ".htm", runs);
  }
  return documents;
}

const std::vector<std::u16string> kQueries = {u"之而",  u"之而學", u"學習之而", u"之之之",
                                              u"而?之", u"之*乎",  u"之而 習乎"};

// Every query's hit list, "and" and "or", in the set kind.
std::string Results(const fs::path& dir, int kind,
                    const std::vector<std::u16string>& queries = kQueries) {
  CIndex index;
  if (!index.OpenIndex(dir, u"Index", kind)) return "cannot open";
  std::string out;
  for (const std::u16string& query : queries) {
    for (bool all : {true, false}) {
      std::u16string text = query;
      all ? index.Search(index.MakeQuery(text, false), false)
          : index.Search(index.MakeQuery(text, false), true);
      const HitList& hits = index.GetHitList();
      for (size_t i = 0; i < hits.hitDocuments.size(); ++i) {
        out += std::to_string(hits.hitDocuments[i]) + ":" + std::to_string(hits.hitCounts[i]) + " ";
      }
      out += "| ";
    }
  }
  return out;
}

void RemovePairs(const fs::path& dir) {
  for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
    fs::remove(PairHeaderPath(dir, u"Index", kind));
    fs::remove(PairPostingsPath(dir, u"Index", kind));
  }
}

TEST(PairLists, CompanionOfOtherIndexFilesIsNotUsed) {
  // The pairs of a small collection left beside a larger one (as a copy
  // of the index files without their companions would leave them).
  TempDir small, large;
  ASSERT_TRUE(BuildCollection(small.path(), Documents(20, 40)));
  ASSERT_TRUE(BuildCollection(large.path(), Documents(300, 200)));
  const std::string expected = Results(large.path(), indexKindFull);
  RemovePairs(large.path());
  ASSERT_EQ(Results(large.path(), indexKindFull), expected);
  for (const char* name : {"Index-pair.h", "Index-pair.m"}) {
    fs::copy_file(small.path() / name, large.path() / name);
  }
  EXPECT_EQ(Results(large.path(), indexKindFull), expected);
}

// A long pair list walked towards the documents of a short one jumps
// through its samples; what it finds must be what the character lists find.
TEST(PairLists, SamplesLeadToTheDocumentsAWalkFinds) {
  std::vector<FixtureDocument> documents;
  for (int d = 0; d < 2000; ++d) {
    std::u16string text = u"之而乎";
    if (d % 37 == 0) text += u"之而學習";
    if (d % 91 == 0) text += u"學習之而";
    if (d % 5 == 0) text += u"而學";
    documents.emplace_back("vol1\\" + std::to_string(1000 + d) + ".htm",
                           std::vector<IndexedRun>{MainRun(text)});
  }
  TempDir withPairs, withoutPairs;
  ASSERT_TRUE(BuildCollection(withPairs.path(), documents));
  ASSERT_TRUE(BuildCollection(withoutPairs.path(), documents));
  RemovePairs(withoutPairs.path());
  const std::vector<std::u16string> queries = {u"之而學習",  u"學習之而",  u"習之而",
                                               u"之而 學習", u"學習 之而", u"而學 之而學",
                                               u"之而學 乎"};
  for (size_t q = 0; q < queries.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const std::string found = Results(withPairs.path(), indexKindMain, {queries[q]});
    EXPECT_EQ(found, Results(withoutPairs.path(), indexKindMain, {queries[q]}));
    EXPECT_NE(found.substr(0, 2), "| ");  // the query finds something
  }
}

// A run's items hold a document's distance from the run's first and a
// position in 64 bits, split where the run's first document needs: more
// documents than the split allows, or a document with longer positions,
// start a new run. Whatever the split, the pairs find what the character
// lists find.
TEST(PairLists, RunsSplitWhereTheirDocumentsDoNotFit) {
  std::vector<FixtureDocument> documents;
  const auto add = [&](const std::u16string& text) {
    documents.emplace_back("vol1\\" + std::to_string(1000 + documents.size()) + ".htm",
                           std::vector<IndexedRun>{MainRun(text)});
  };
  // 5,000 short documents: more than 4,096 from the first of a run.
  for (int d = 0; d < 5000; ++d) add(d % 7 == 0 ? u"之而學" : u"乎學習");
  // A document whose positions pass 16 bits, the phrases far into it.
  std::u16string longText;
  for (int i = 0; i < 70000; ++i) longText += u"乎習"[i % 2];
  longText += u"之而學習之而";
  add(longText);
  for (int d = 0; d < 300; ++d) add(d % 5 == 0 ? u"學習之而" : u"乎之");
  TempDir withPairs, withoutPairs;
  ASSERT_TRUE(BuildCollection(withPairs.path(), documents));
  ASSERT_TRUE(BuildCollection(withoutPairs.path(), documents));
  RemovePairs(withoutPairs.path());
  const std::vector<std::u16string> queries = {u"之而",   u"之而學",    u"學習之而",
                                               u"習乎習", u"之而 學習", u"乎之"};
  for (size_t q = 0; q < queries.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const std::string found = Results(withPairs.path(), indexKindMain, {queries[q]});
    EXPECT_EQ(found, Results(withoutPairs.path(), indexKindMain, {queries[q]}));
    EXPECT_NE(found.substr(0, 2), "| ");
  }
}

// Whether a pair header lists an entry key (a pair, triple or paired
// character).
bool Lists(const fs::path& header, uint64_t entryKey) {
  const std::string bytes = ReadAll(header);
  const size_t extended =
      static_cast<uint8_t>(bytes[12]) | static_cast<size_t>(static_cast<uint8_t>(bytes[13])) << 8;
  for (size_t at = kPairHeaderSize; at + kPairEntrySize <= bytes.size() - 8 * extended;
       at += kPairEntrySize) {
    uint64_t key = 0;
    for (int i = 7; i >= 0; --i) key = key << 8 | static_cast<uint8_t>(bytes[at + i]);
    if (key == entryKey) return true;
  }
  return false;
}

// A rare character has no pairs: a phrase holding it walks its short list
// and moves the frequent characters' lists (through their samples) or the
// listed pairs beside it to its documents. Which characters are paired is
// counted over the whole set: one frequent only in later runs is paired
// too (chosen from the first run, it was not).
TEST(PairLists, PhrasesWithUnpairedCharactersFindWhatTheListsFind) {
  std::vector<FixtureDocument> documents;
  for (int d = 0; d < 3000; ++d) {
    std::u16string text = u"之而乎學習";
    if (d % 97 == 0) text += u"之鼇而";                // rare: unpaired
    if (d % 450 == 5) text += u"學鼇鼇習";             // a rare pair of one character
    if (d >= 2000 && d % 3 == 0) text += u"習鵡之而";  // frequent, but only late
    documents.emplace_back("vol1\\" + std::to_string(1000 + d) + ".htm",
                           std::vector<IndexedRun>{MainRun(text)});
  }
  TempDir chosen, everyPaired, withoutPairs;
  // Paired: a character in at least one of 100 items; runs of 4,000 items.
  ASSERT_TRUE(BuildCollection(chosen.path(), documents, {}, true, 4000, 100));
  ASSERT_TRUE(BuildCollection(everyPaired.path(), documents, {}, true, 4000, 0));
  ASSERT_TRUE(BuildCollection(withoutPairs.path(), documents));
  RemovePairs(withoutPairs.path());
  const fs::path header = PairHeaderPath(chosen.path(), u"Index", indexKindMain);
  const uint32_t rare = *IndexKeyOf(U'鼇'), late = *IndexKeyOf(U'鵡');
  EXPECT_FALSE(Lists(header, CharacterKey(rare)));
  EXPECT_FALSE(Lists(header, PairKey(*IndexKeyOf(U'之'), rare)));
  EXPECT_TRUE(Lists(header, CharacterKey(late)));
  EXPECT_TRUE(Lists(header, PairKey(late, *IndexKeyOf(U'之'))));
  EXPECT_LT(fs::file_size(header),
            fs::file_size(PairHeaderPath(everyPaired.path(), u"Index", indexKindMain)));
  const std::vector<std::u16string> queries = {
      u"之鼇",   u"鼇而",     u"之鼇而",  u"習之鼇而", u"鼇鼇",  u"學鼇鼇習", u"習鵡",
      u"鵡之而", u"習鵡之而", u"之而 鼇", u"鵡 之而",  u"學?鼇", u"之*鼇",    u"學習 鼇鼇"};
  for (size_t q = 0; q < queries.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const std::string expected = Results(withoutPairs.path(), indexKindMain, {queries[q]});
    EXPECT_NE(expected.substr(0, 2), "| ");  // the query finds something
    EXPECT_EQ(Results(chosen.path(), indexKindMain, {queries[q]}), expected);
    EXPECT_EQ(Results(everyPaired.path(), indexKindMain, {queries[q]}), expected);
  }
  // Proximity and not-part-of take every match along through the same lists.
  auto refined = [](const fs::path& dir, std::u16string keyword, QueryRefinements refinements) {
    CIndex index;
    if (!index.OpenIndex(dir, u"Index", indexKindMain)) return std::string("cannot open");
    index.Search(index.MakeQuery(keyword, false, refinements), false);
    std::string out;
    const HitList& hits = index.GetHitList();
    for (size_t i = 0; i < hits.hitDocuments.size(); ++i) {
      out += std::to_string(hits.hitDocuments[i]) + ":" + std::to_string(hits.hitCounts[i]) + " ";
    }
    return out;
  };
  QueryRefinements near;
  near.near = 3;
  QueryRefinements notPartOf;
  notPartOf.notPartOf = u"之鼇而";
  const std::vector<std::pair<std::u16string, QueryRefinements>> refinedQueries = {
      {u"之鼇 而", near}, {u"鵡 習", near}, {u"鼇", notPartOf}, {u"之", notPartOf}};
  for (const auto& [keyword, refinements] : refinedQueries) {
    const std::string expected = refined(withoutPairs.path(), keyword, refinements);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(refined(chosen.path(), keyword, refinements), expected);
  }
}

// Pair files of version 2 listed every pair and held no character samples;
// a collection that has them answers as it did. A version this reader does
// not know is passed over (the collection's build stamp refuses a newer
// collection before).
TEST(PairLists, OlderVersionAnswersAsBeforeAndNewerIsPassedOver) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), Documents(300, 200), {}, true, 0, 0));
  const std::string expected = Results(dir.path(), indexKindMain);
  const fs::path header = PairHeaderPath(dir.path(), u"Index", indexKindMain);
  const std::string written = ReadAll(header);
  for (const char version : {'\x02', '\x04'}) {
    SCOPED_TRACE(static_cast<int>(version));
    std::string changed = written;
    changed[8] = version;
    WriteAll(header, changed);
    EXPECT_EQ(Results(dir.path(), indexKindMain), expected);
  }
}

TEST(PairLists, DamagedCompanionGivesDefinedResults) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), Documents(120, 120)));
  const fs::path header = PairHeaderPath(dir.path(), u"Index", indexKindMain);
  const fs::path postings = PairPostingsPath(dir.path(), u"Index", indexKindMain);
  const std::string goodHeader = ReadAll(header);
  const std::string goodPostings = ReadAll(postings);
  const std::string expected = Results(dir.path(), indexKindMain);
  ASSERT_GT(goodHeader.size(), 32u + 24u * 10);
  ASSERT_GT(goodPostings.size(), 4096u);

  auto entryField = [&](size_t entry, size_t field, uint64_t value, int bytes) {
    std::string h = goodHeader;
    for (int i = 0; i < bytes; ++i)
      h[32 + 24 * entry + field + i] = static_cast<char>(value >> (8 * i));
    return h;
  };
  struct Case {
    const char* what;
    std::string header;
    std::string postings;
    bool sameResults;  // damage found at open: the character lists answer
  };
  std::string badMagic = goodHeader;
  badMagic[0] = 'X';
  // Every pair of this small collection seen twice is extended: its
  // triples are listed, and the list of those pairs ends the header.
  const uint32_t extendedCount = static_cast<uint8_t>(goodHeader[12]) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(goodHeader[13])) << 8;
  ASSERT_GT(extendedCount, 2u);
  auto withTail = [&](size_t fromEnd, uint64_t value) {
    std::string h = goodHeader;
    for (int i = 0; i < 8; ++i) h[h.size() - fromEnd + i] = static_cast<char>(value >> (8 * i));
    return h;
  };
  std::string extendedPastHeader = goodHeader;
  extendedPastHeader[15] = '\x7F';
  // The paired characters' samples end the postings: their locations
  // (the second half of each sample) point anywhere in the index.
  std::string samplesElsewhere = goodPostings;
  for (size_t j = 0; j < 12 && 8 * j + 8 <= samplesElsewhere.size(); ++j) {
    const size_t location = samplesElsewhere.size() - 8 * j - 4;
    samplesElsewhere[location] = static_cast<char>(0x91 + 37 * j);
    samplesElsewhere[location + 1] = static_cast<char>(3 * j);
  }
  std::string garbage = goodPostings;
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 + 7);
  const std::vector<Case> cases = {
      {"header shorter than its preamble", goodHeader.substr(0, 31), goodPostings, true},
      {"header with part of an entry", goodHeader.substr(0, goodHeader.size() - 5), goodPostings,
       true},
      {"another magic", badMagic, goodPostings, true},
      {"empty postings", goodHeader, "", false},
      {"postings cut inside the lists", goodHeader, goodPostings.substr(0, 4097), false},
      {"postings overwritten", goodHeader, garbage, false},
      {"starts past the postings", entryField(3, 8, uint64_t{1} << 40, 8), goodPostings, false},
      {"start inside a short last block", entryField(3, 8, goodPostings.size() - 1, 8),
       goodPostings, false},
      {"last document past the store", entryField(4, 16, 0xFFFFFFF0u, 4), goodPostings, false},
      {"keys out of order", entryField(5, 0, ~uint64_t{0}, 8), goodPostings, false},
      {"more extended pairs than the header holds", extendedPastHeader, goodPostings, true},
      {"extended pairs out of order", withTail(16, ~uint64_t{0}), goodPostings, false},
      {"an extended pair replaced by one without triples", withTail(8, 99999), goodPostings, false},
      {"character samples leading elsewhere", goodHeader, samplesElsewhere, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(header, c.header);
    WriteAll(postings, c.postings);
    const std::string results = Results(dir.path(), indexKindMain);
    EXPECT_NE(results, "cannot open");
    if (c.sameResults) {
      EXPECT_EQ(results, expected);
    }
  }
}

}  // namespace
