// The index writer: the bytes it writes (blocks, chains, variable numbers,
// position byte counts, tables), variant keys, its refusals, and sets that
// CIndex opens and searches.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "index/index.h"
#include "index/indexwriter.h"
#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

constexpr size_t kTables = 1400000;

uint32_t Key(char32_t c) { return *CIndex::KeyOfCodePoint(c); }

uint32_t Le32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

struct Entry {
  uint32_t document;
  std::vector<uint32_t> positions;
  bool operator==(const Entry&) const = default;
};

// One written set, read back independently of CIndex.
struct WrittenSet {
  std::string header;
  std::string postings;

  WrittenSet(const std::filesystem::path& dir, int kind)
      : header(ReadAll(IndexHeaderPath(dir, u"Index", kind))),
        postings(ReadAll(IndexPostingsPath(dir, u"Index", kind))) {}

  size_t Blocks() const { return postings.size() / kPostingBlockSize; }
  int32_t FirstBlock(uint32_t key) const { return static_cast<int32_t>(Le32(header, 4 * key)); }
  uint32_t LastDocument(uint32_t key) const { return Le32(header, 1000000 + 4 * key); }
  uint32_t NextBlock(uint32_t block) const { return Le32(header, kTables + 4 * block); }

  // The first count bytes of key's list, following the chain.
  std::string ListBytes(uint32_t key, size_t count) const {
    std::string out;
    uint32_t block = static_cast<uint32_t>(FirstBlock(key));
    size_t offset = 0;
    while (out.size() < count) {
      if (offset == kPostingBlockSize) {
        block = NextBlock(block);
        offset = 0;
      }
      out += postings.at(size_t{block} * kPostingBlockSize + offset++);
    }
    return out;
  }

  // The documentEntries of key's list, up to its last document.
  std::vector<Entry> Entries(uint32_t key) const {
    std::vector<Entry> entries;
    if (FirstBlock(key) < 0) return entries;
    uint32_t block = static_cast<uint32_t>(FirstBlock(key));
    size_t offset = 0;
    auto next = [&]() -> uint8_t {
      if (offset == kPostingBlockSize) {
        block = NextBlock(block);
        offset = 0;
      }
      return static_cast<uint8_t>(postings.at(size_t{block} * kPostingBlockSize + offset++));
    };
    auto variable = [&](size_t& taken) -> uint32_t {
      const uint8_t first = next();
      ++taken;
      if (first < 0x80) return first;
      if (first < 0xC0) {
        ++taken;
        return (first & 0x3Fu) << 8 | next();
      }
      taken += 2;
      const uint32_t high = (first & 0x3Fu) << 16;
      const uint32_t middle = next();
      return high | middle << 8 | next();
    };
    uint32_t document = 0;
    do {
      size_t ignored = 0;
      document += variable(ignored);
      const uint32_t low = next();
      const size_t count = low | uint32_t{next()} << 8;
      Entry entry{document, {}};
      uint32_t position = 0;
      for (size_t taken = 0; taken < count;) {
        position += variable(taken);
        entry.positions.push_back(position);
      }
      entries.push_back(entry);
    } while (document != LastDocument(key));
    return entries;
  }
};

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

bool WriteSets(const std::filesystem::path& dir, const std::vector<std::vector<IndexedRun>>& docs,
               const std::vector<VariantGroup>& groups = {}) {
  CIndexWriter writer(groups);
  std::string error;
  for (size_t i = 0; i < docs.size(); ++i) {
    if (!writer.AddDocument(docs[i], "doc" + std::to_string(i), error)) {
      ADD_FAILURE() << error;
      return false;
    }
  }
  if (!writer.Write(dir, u"Index", error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return true;
}

// Two documents: 漢字。漢 (main) 字 (annotation) A　; then 字.
class WriterFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteSets(dir_.path(), {{MainRun(u"漢字。漢"), NoteRun(u"字"), MainRun(u"A\u3000")},
                                        {MainRun(u"字")}}));
  }
  TempDir dir_;
};

TEST_F(WriterFormat, FilesAreWholeBlocksAndHeaderHoldsTheChain) {
  for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
    WrittenSet set(dir_.path(), kind);
    SCOPED_TRACE(kind);
    EXPECT_EQ(set.postings.size() % kPostingBlockSize, 0u);
    ASSERT_GE(set.Blocks(), 1u);
    EXPECT_EQ(set.header.size(), kTables + 4 * set.Blocks());
    // Every list here fits in one block: its chain entry is the end mark.
    for (size_t b = 0; b < set.Blocks(); ++b) EXPECT_EQ(set.NextBlock(b), 0xFFFFFFFFu);
    // The two reserved tables are zero.
    EXPECT_EQ(set.header.substr(400000, 600000), std::string(600000, '\0'));
  }
}

TEST_F(WriterFormat, ListBytesOfEachSet) {
  const uint32_t kan = Key(U'漢'), ji = Key(U'字');
  struct Case {
    int kind;
    uint32_t key;
    std::string bytes;
    uint32_t lastDocument;
  } cases[] = {
      // delta 0, count 2 (low byte first), positions 0 and +2
      {indexKindFull, kan, Bytes({0, 2, 0, 0, 2}), 0},
      // document 0: positions 1, 3 (the annotation follows the main text);
      // document 1: delta 1, position 0
      {indexKindFull, ji, Bytes({0, 2, 0, 1, 2, 1, 1, 0, 0}), 1},
      {indexKindMain, kan, Bytes({0, 2, 0, 0, 2}), 0},
      {indexKindMain, ji, Bytes({0, 1, 0, 1, 1, 1, 0, 0}), 1},
      {indexKindNotes, ji, Bytes({0, 1, 0, 0}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " key " << c.key);
    WrittenSet set(dir_.path(), c.kind);
    ASSERT_GE(set.FirstBlock(c.key), 0);
    EXPECT_EQ(set.ListBytes(c.key, c.bytes.size()), c.bytes);
    EXPECT_EQ(set.LastDocument(c.key), c.lastDocument);
    // The rest of the block is zero padding.
    const size_t start = static_cast<size_t>(set.FirstBlock(c.key)) * kPostingBlockSize;
    EXPECT_GE(set.postings.find_first_not_of('\0', start + c.bytes.size()),
              start + kPostingBlockSize);
  }
}

TEST_F(WriterFormat, AbsentAndKeylessCharactersHaveNoList) {
  WrittenSet notes(dir_.path(), indexKindNotes);
  EXPECT_EQ(notes.FirstBlock(Key(U'漢')), -1);
  WrittenSet full(dir_.path(), indexKindFull);
  EXPECT_EQ(full.FirstBlock(Key(U'字') + 1), -1);
  EXPECT_EQ(full.FirstBlock(Key(U'\uFF1F')), -1);
  // Only 漢 and 字 have lists: two blocks.
  EXPECT_EQ(full.Blocks(), 2u);
  int listed = 0;
  for (uint32_t key = 0; key < kIndexKeySlots; ++key) listed += full.FirstBlock(key) >= 0;
  EXPECT_EQ(listed, 2);
}

TEST(IndexWriter, VariableNumbersAtTheirBoundaries) {
  // 漢, then gap - 1 fillers, then 漢 again: the second position delta is gap.
  struct Case {
    uint32_t gap;
    std::string encoded;
  } cases[] = {
      {127, Bytes({0x7F})},
      {128, Bytes({0x80, 0x80})},
      {16383, Bytes({0xBF, 0xFF})},
      {16384, Bytes({0xC0, 0x40, 0x00})},
      {70000, Bytes({0xC1, 0x11, 0x70})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    TempDir dir;
    std::u16string text = u"漢";
    for (uint32_t i = 1; i < c.gap; ++i) text += static_cast<char16_t>(u'\u4E00' + i % 100);
    text += u"漢";
    ASSERT_TRUE(WriteSets(dir.path(), {{MainRun(text)}}));
    WrittenSet set(dir.path(), indexKindMain);
    const std::string expected =
        Bytes({0, static_cast<int>(1 + c.encoded.size()), 0, 0}) + c.encoded;
    EXPECT_EQ(set.ListBytes(Key(U'漢'), expected.size()), expected);
  }
}

TEST(IndexWriter, DocumentDeltasUseVariableNumbers) {
  std::vector<std::vector<IndexedRun>> docs(300);
  docs[5] = {MainRun(u"漢")};
  docs[200] = {MainRun(u"漢")};
  docs[299] = {MainRun(u"漢")};
  TempDir dir;
  ASSERT_TRUE(WriteSets(dir.path(), docs));
  WrittenSet set(dir.path(), indexKindFull);
  EXPECT_EQ(set.ListBytes(Key(U'漢'), 14), Bytes({5, 1, 0, 0, 0x80, 195, 1, 0, 0, 99, 1, 0, 0, 0}));
  EXPECT_EQ(set.LastDocument(Key(U'漢')), 299u);
}

TEST(IndexWriter, LongListsChainBlocksAndEveryListStartsAFreshBlock) {
  // 字 × 5,000 gives a list of 3 + 5,000 bytes: two blocks.
  TempDir dir;
  ASSERT_TRUE(WriteSets(dir.path(), {{MainRun(u"漢" + std::u16string(5000, u'字'))},
                                     {MainRun(std::u16string(3000, u'字') + u"漢")}}));
  WrittenSet set(dir.path(), indexKindFull);
  const uint32_t kan = Key(U'漢'), ji = Key(U'字');
  // Lists are laid out in key order: 字 (U+5B57) before 漢 (U+6F22).
  // 字: 3 + 5,000 + 3 + 3,000 = 8,006 bytes in blocks 0 and 1; 漢 in block 2.
  EXPECT_EQ(set.FirstBlock(ji), 0);
  EXPECT_EQ(set.FirstBlock(kan), 2);
  EXPECT_EQ(set.Blocks(), 3u);
  EXPECT_EQ(set.NextBlock(0), 1u);
  EXPECT_EQ(set.NextBlock(1), 0xFFFFFFFFu);
  EXPECT_EQ(set.NextBlock(2), 0xFFFFFFFFu);

  std::vector<Entry> entries = set.Entries(ji);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].positions.size(), 5000u);
  EXPECT_EQ(entries[0].positions.front(), 1u);
  EXPECT_EQ(entries[0].positions.back(), 5000u);
  EXPECT_EQ(entries[1].document, 1u);
  EXPECT_EQ(entries[1].positions.size(), 3000u);
  EXPECT_EQ(set.Entries(kan), (std::vector<Entry>{{0, {0}}, {1, {3000}}}));
}

TEST(IndexWriter, SurrogatePairIsOneCharacterAndOnePosition) {
  TempDir dir;
  ASSERT_TRUE(WriteSets(dir.path(), {{MainRun(u"漢\U00020000字\U0002A6D6")}}));
  WrittenSet set(dir.path(), indexKindFull);
  EXPECT_EQ(set.Entries(Key(U'\U00020000')), (std::vector<Entry>{{0, {1}}}));
  EXPECT_EQ(set.Entries(Key(U'字')), (std::vector<Entry>{{0, {2}}}));
  EXPECT_EQ(set.Entries(Key(U'\U0002A6D6')), (std::vector<Entry>{{0, {3}}}));
  // A lone surrogate has no key and takes no position.
  TempDir lone;
  std::u16string text = u"漢";
  text += char16_t{0xD840};
  text += u"字";
  ASSERT_TRUE(WriteSets(lone.path(), {{MainRun(text)}}));
  EXPECT_EQ(WrittenSet(lone.path(), indexKindFull).Entries(Key(U'字')),
            (std::vector<Entry>{{0, {1}}}));
}

TEST(IndexWriter, VariantGroupKeysListEveryMember) {
  // 漢 is in groups 0 and 2: both lists hold it. 汉 and 𠀀 are in group 0 too;
  // group 3 lists 中 twice and holds each occurrence once.
  const std::vector<VariantGroup> groups = {
      {U'汉', U'漢', U'\U00020000'}, {U'字'}, {U'漢', U'中'}, {U'中', U'中'}};
  TempDir dir;
  ASSERT_TRUE(WriteSets(
      dir.path(), {{MainRun(u"漢汉中"), NoteRun(u"\U00020000字")}, {MainRun(u"中漢")}}, groups));
  WrittenSet full(dir.path(), indexKindFull);
  EXPECT_EQ(full.Entries(variantKeyBase), (std::vector<Entry>{{0, {0, 1, 3}}, {1, {1}}}));
  EXPECT_EQ(full.Entries(variantKeyBase + 1), (std::vector<Entry>{{0, {4}}}));
  EXPECT_EQ(full.Entries(variantKeyBase + 2), (std::vector<Entry>{{0, {0, 2}}, {1, {0, 1}}}));
  EXPECT_EQ(full.Entries(variantKeyBase + 3), (std::vector<Entry>{{0, {2}}, {1, {0}}}));
  // Each character keeps its own key as well.
  EXPECT_EQ(full.Entries(Key(U'漢')), (std::vector<Entry>{{0, {0}}, {1, {1}}}));
  WrittenSet notes(dir.path(), indexKindNotes);
  EXPECT_EQ(notes.Entries(variantKeyBase), (std::vector<Entry>{{0, {0}}}));
  EXPECT_EQ(notes.FirstBlock(variantKeyBase + 2), -1);
}

TEST(IndexWriter, GroupsBeyondTheKeyTableAreUngrouped) {
  std::vector<VariantGroup> groups(kMaxVariantGroups);
  groups.push_back({U'漢', U'字'});
  TempDir dir;
  ASSERT_TRUE(WriteSets(dir.path(), {{MainRun(u"漢字")}}, groups));
  WrittenSet set(dir.path(), indexKindFull);
  int listed = 0;
  for (uint32_t key = 0; key < kIndexKeySlots; ++key) listed += set.FirstBlock(key) >= 0;
  EXPECT_EQ(listed, 2);
}

TEST(IndexWriter, EmptySetStillHasOneBlock) {
  // No annotations at all: the annotation set has no list but a mappable file.
  TempDir dir;
  ASSERT_TRUE(WriteSets(dir.path(), {{MainRun(u"漢")}}));
  WrittenSet notes(dir.path(), indexKindNotes);
  EXPECT_EQ(notes.Blocks(), 1u);
  EXPECT_EQ(notes.header.size(), kTables + 4);
  EXPECT_EQ(notes.FirstBlock(Key(U'漢')), -1);
}

// Refusals name the document and leave the writer as it was.
TEST(IndexWriterRefusal, TooManyPositionBytesForOneKey) {
  CIndexWriter writer;
  std::string error;
  ASSERT_TRUE(writer.AddDocument({MainRun(std::u16string(65535, u'字'))}, "vol1\\0001.htm", error))
      << error;
  EXPECT_FALSE(writer.AddDocument({MainRun(u"漢"), NoteRun(std::u16string(65536, u'字'))},
                                  "vol1\\0002.htm", error));
  EXPECT_NE(error.find("vol1\\0002.htm"), std::string::npos) << error;
  EXPECT_NE(error.find("65,535"), std::string::npos) << error;
  EXPECT_NE(error.find("U+5B57"), std::string::npos) << error;
  // The refused document was not added: the next one is record 1.
  ASSERT_TRUE(writer.AddDocument({MainRun(u"漢")}, "vol1\\0003.htm", error)) << error;
  TempDir dir;
  ASSERT_TRUE(writer.Write(dir.path(), u"Index", error)) << error;
  WrittenSet set(dir.path(), indexKindFull);
  EXPECT_EQ(set.Entries(Key(U'漢')), (std::vector<Entry>{{1, {0}}}));
  EXPECT_EQ(set.LastDocument(Key(U'字')), 0u);
}

TEST(IndexWriterRefusal, VariantKeyOverflowIsRefusedToo) {
  // 40,000 each of 漢 and 汉 alternate: each own list has 40,000 one-byte
  // deltas of 2, the group's list 80,000.
  std::u16string text;
  for (int i = 0; i < 40000; ++i) text += u"漢汉";
  CIndexWriter writer({{U'漢', U'汉'}});
  std::string error;
  EXPECT_FALSE(writer.AddDocument({MainRun(text)}, "big.htm", error));
  EXPECT_NE(error.find("variant group 0"), std::string::npos) << error;
  EXPECT_NE(error.find("big.htm"), std::string::npos) << error;
}

TEST(IndexWriterRefusal, PositionBeyondTheVariableNumberRange) {
  // Positions 0..4,194,303 can be written; 4,194,304 cannot.
  CIndexWriter writer;
  std::string error;
  // A hundred characters in turn keep each list far below 65,535 bytes.
  std::u16string text;
  for (int i = 0; i < 4194304; ++i) text += static_cast<char16_t>(u'\u4E64' + i % 100);
  EXPECT_TRUE(writer.AddDocument({MainRun(text)}, "fits.htm", error)) << error;
  text += u'中';
  EXPECT_FALSE(writer.AddDocument({MainRun(text)}, "long.htm", error));
  EXPECT_NE(error.find("long.htm"), std::string::npos) << error;
  EXPECT_NE(error.find("4,194,303"), std::string::npos) << error;
}

TEST(IndexWriterRefusal, DocumentDeltaBeyondTheVariableNumberRange) {
  CIndexWriter writer;
  std::string error;
  ASSERT_TRUE(writer.AddDocument({MainRun(u"漢")}, "first.htm", error));
  ASSERT_TRUE(writer.AddDocument({MainRun(u"字")}, "second.htm", error));
  for (uint32_t i = 2; i <= 4194303; ++i) ASSERT_TRUE(writer.AddDocument({}, "empty", error));
  // Record 4,194,304 lies 4,194,304 after record 0 (漢), 4,194,303 after
  // record 1 (字).
  EXPECT_FALSE(writer.AddDocument({MainRun(u"字漢")}, "far.htm", error));
  EXPECT_NE(error.find("far.htm"), std::string::npos) << error;
  EXPECT_NE(error.find("4,194,303"), std::string::npos) << error;
  EXPECT_TRUE(writer.AddDocument({MainRun(u"字")}, "near.htm", error)) << error;
}

TEST(IndexWriterRefusal, UnwritableFolderIsAnError) {
  CIndexWriter writer;
  std::string error;
  ASSERT_TRUE(writer.AddDocument({MainRun(u"漢")}, "a.htm", error));
  TempDir dir;
  EXPECT_FALSE(writer.Write(dir.path() / "missing", u"Index", error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// The written sets open with CIndex and answer queries.
TEST(IndexWriterWithIndex, WrittenCollectionOpensAndSearches) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(),
                              {{"vol1\\0001.htm", {MainRun(u"學而時習之"), NoteRun(u"時者")}},
                               {"vol1\\0002.htm", {MainRun(u"不亦說乎"), NoteRun(u"學也")}},
                               {"vol1\\0003.htm", {MainRun(u"学而")}}},
                              {{U'學', U'学'}}));
  struct Case {
    int kind;
    std::u16string query;
    bool variants;
    std::vector<uint32_t> documents;
    std::vector<uint32_t> counts;
  } cases[] = {
      {indexKindFull, u"學", false, {0, 1}, {1, 1}},
      {indexKindFull, u"學", true, {0, 1, 2}, {1, 1, 1}},
      {indexKindMain, u"學", true, {0, 2}, {1, 1}},
      {indexKindNotes, u"學", false, {1}, {1}},
      {indexKindFull, u"時", false, {0}, {2}},
      {indexKindFull, u"之時", false, {0}, {1}},  // main text runs on into the note
      {indexKindMain, u"之時", false, {}, {}},
      {indexKindFull, u"學*時", false, {0}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " variants " << c.variants);
    CIndex index;
    ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", c.kind));
    std::u16string query = c.query;
    index.Search(index.MakeQuery(query, c.variants), false);
    EXPECT_EQ(index.GetHitList().hitDocuments, c.documents);
    EXPECT_EQ(index.GetHitList().hitCounts, c.counts);
  }
}

// A character in several groups is found through each of them: a search
// looks a character up in its first group, whose list must hold every member
// even where a member's own first group is another one.
TEST(IndexWriterWithIndex, CharacterInSeveralGroupsIsFoundThroughEach) {
  TempDir dir;
  ASSERT_TRUE(
      BuildCollection(dir.path(),
                      {{"vol1\\0001.htm", {MainRun(u"學字")}},
                       {"vol1\\0002.htm", {MainRun(u"学字")}},
                       {"vol1\\0003.htm", {MainRun(u"漢字")}},
                       {"vol1\\0004.htm", {MainRun(u"乾坤"), NoteRun(u"幹")}},
                       {"vol1\\0005.htm", {MainRun(u"干戈")}}},
                      {{U'學', U'学'}, {U'學', U'漢'}, {U'干', U'乾', U'幹'}, {U'乾', U'乾'}}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", indexKindFull));
  struct Case {
    std::u16string query;
    bool variants;
    std::vector<uint32_t> documents;
  } cases[] = {
      {u"漢字", false, {2}},   {u"漢字", true, {0, 2}},  // 學 through the second group
      {u"學字", true, {0, 1}},                           // 學's first group: 学, not 漢
      {u"学字", true, {0, 1}}, {u"乾", true, {3, 4}},    // 干 and 幹 through 乾's first group
      {u"幹", true, {3, 4}},   {u"乾坤", true, {3}},    {u"干", false, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variants " << c.variants << " query #" << (&c - cases));
    std::u16string query = c.query;
    index.Search(index.MakeQuery(query, c.variants), false);
    EXPECT_EQ(index.GetHitList().hitDocuments, c.documents);
  }
}

TEST(IndexWriterWithIndex, FixturePagesComposeTheIndexedRuns) {
  // Record names 0001 (odd: second cell) and 0002 (even: first cell).
  TempDir dir;
  ASSERT_TRUE(
      BuildCollection(dir.path(), {{"vol1\\0001.htm", {MainRun(u"時習"), NoteRun(u"時<者>")}},
                                   {"vol1\\0002.htm", {NoteRun(u"時"), MainRun(u"時&時")}}}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", indexKindFull));
  struct Case {
    int32_t record;
    int scopeMode;
    int anchors;
  } cases[] = {{0, 0, 2}, {0, 1, 1}, {0, 2, 1}, {1, 0, 3}, {1, 1, 2}, {1, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.record << " scope " << c.scopeMode);
    std::string page;
    EXPECT_EQ(index.ComposeHitPage(c.record, page, index.MakeQuery(u"時", false), c.scopeMode),
              c.anchors);
  }
  std::string stored;
  ASSERT_TRUE(index.ReadDocument(0, stored));
  EXPECT_NE(stored.find("&lt;者&gt;"), std::string::npos);
}

TEST(IndexWriterWithIndex, SetWithoutListsOpens) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {{"vol1\\0001.htm", {MainRun(u"學")}}}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", indexKindNotes));
  std::u16string query = u"學";
  index.Search(index.MakeQuery(query, false), true);
  EXPECT_EQ(index.GetHitList().hitCount, 0);
}

// Writing over an open collection replaces the files: a CIndex that has the
// old postings mapped keeps them and still answers from them.
TEST(IndexWriterWithIndex, RegressionRewriteUnderAnOpenIndexKeepsItsMapping) {
  TempDir dir;
  // 3,072 keyed characters: one block each, 學 among the last ones.
  std::u16string many;
  for (char16_t c = u'\u5000'; c < u'\u5C00'; ++c) many += c;
  ASSERT_TRUE(BuildCollection(
      dir.path(), {{"vol1\\0001.htm", {MainRun(many)}}, {"vol1\\0002.htm", {MainRun(u"學學")}}}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), u"Index", indexKindFull));
  std::u16string query = u"學";
  index.Search(index.MakeQuery(query, false), false);
  const std::vector<uint32_t> documents = {0, 1};
  const std::vector<uint32_t> counts = {1, 2};
  ASSERT_EQ(index.GetHitList().hitDocuments, documents);
  ASSERT_EQ(index.GetHitList().hitCounts, counts);

  CIndexWriter writer;
  std::string error;
  ASSERT_TRUE(writer.AddDocument({MainRun(u"學")}, "vol1\\0001.htm", error)) << error;
  ASSERT_TRUE(writer.Write(dir.path(), u"Index", error)) << error;
  ASSERT_LT(std::filesystem::file_size(IndexPostingsPath(dir.path(), u"Index", indexKindFull)),
            uint64_t{2} * kPostingBlockSize);
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::path(IndexPostingsPath(dir.path(), u"Index", indexKindFull)) += ".part"));

  query = u"學";
  index.Search(index.MakeQuery(query, false), false);
  EXPECT_EQ(index.GetHitList().hitDocuments, documents);
  EXPECT_EQ(index.GetHitList().hitCounts, counts);
}

}  // namespace

// Past the memory budget, full blocks go to temporary files as lists fill
// them, so lists that grow together interleave in the file; the chains must
// still give back every entry.
TEST(IndexWriter, SpilledListsInterleaveAndReadBackThroughTheirChains) {
  TempDir dir;
  CIndexWriter writer;
  writer.SetSpillThreshold(0);
  std::string error;
  for (int d = 0; d < 6; ++d) {
    ASSERT_TRUE(writer.AddDocument(
        {MainRun(std::u16string(3000, u'字') + std::u16string(3000, u'漢'))}, "doc", error))
        << error;
  }
  ASSERT_TRUE(writer.Write(dir.path(), u"Index", error)) << error;
  WrittenSet set(dir.path(), indexKindFull);
  bool interleaved = false;
  for (const uint32_t key : {Key(U'字'), Key(U'漢')}) {
    const std::vector<Entry> entries = set.Entries(key);
    ASSERT_EQ(entries.size(), 6u);
    for (uint32_t d = 0; d < 6; ++d) {
      EXPECT_EQ(entries[d].document, d);
      ASSERT_EQ(entries[d].positions.size(), 3000u);
      EXPECT_EQ(entries[d].positions.front(), key == Key(U'字') ? 0u : 3000u);
    }
    const uint32_t first = static_cast<uint32_t>(set.FirstBlock(key));
    interleaved |= set.NextBlock(first) != first + 1;
  }
  EXPECT_TRUE(interleaved);
}
