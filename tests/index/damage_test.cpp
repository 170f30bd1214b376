// Damaged index sets: a set written by the index writer, corrupted in each way
// the format can break, must give defined results and never read outside the
// files.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "index/index.h"
#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

using Hits = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint64_t kLastDocumentTable = 1000000;
constexpr uint64_t kChainTable = 1400000;

// 漢 has the highest key of the collection, so its list is the last in the
// postings file; its list spans two blocks (document 1 alone needs 5,003
// bytes). 丁 occurs in documents 0 and 2; its second position in document 2
// is a two-byte number (201).
std::vector<FixtureDocument> Documents() {
  std::u16string many(5000, u'漢');
  return {
      FixtureDocument("vol1\\0000.htm", {MainRun(u"漢字丁")}),
      FixtureDocument("vol1\\0001.htm", {MainRun(many + u"字")}),
      FixtureDocument("vol1\\0002.htm", {MainRun(u"漢" + std::u16string(200, u'一') + u"漢丁" +
                                                 std::u16string(199, u'一') + u"丁")}),
  };
}

uint32_t KeyOf(char32_t c) { return *CIndex::KeyOfCodePoint(c); }

uint32_t ReadU32(const std::filesystem::path& path, uint64_t offset) {
  const std::string bytes = ReadAll(path);
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

void Patch(const std::filesystem::path& path, uint64_t offset, std::string_view bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good());
}

void PatchU32(const std::filesystem::path& path, uint64_t offset, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  Patch(path, offset, std::string_view(bytes, 4));
}

class DamageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    master_ = new TempDir;
    ASSERT_TRUE(BuildCollection(master_->path(), Documents()));
    // The damage is to the character lists, which phrases are read from
    // when the set has no pair lists beside it (pairs_test.cpp damages
    // those).
    for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
      std::filesystem::remove(PairHeaderPath(master_->path(), u"Index", kind));
      std::filesystem::remove(PairPostingsPath(master_->path(), u"Index", kind));
    }
  }
  static void TearDownTestSuite() {
    delete master_;
    master_ = nullptr;
  }
  void SetUp() override {
    // File by file, removing before copying: MinGW's std::filesystem::copy
    // and copy_file with overwrite_existing take two files for the same one
    // (Windows' stat has no inode numbers) and refuse.
    for (const auto& entry : std::filesystem::directory_iterator(master_->path())) {
      const std::filesystem::path target = dir_.path() / entry.path().filename();
      std::filesystem::remove(target);
      std::filesystem::copy_file(entry.path(), target);
    }
    header_ = IndexHeaderPath(dir_.path(), kFixtureBase, 0);
    postings_ = IndexPostingsPath(dir_.path(), kFixtureBase, 0);
    blocks_ = static_cast<uint32_t>(std::filesystem::file_size(postings_) / kPostingBlockSize);
  }

  uint32_t FirstBlock(char32_t c) const { return ReadU32(header_, 4ull * KeyOf(c)); }

  Hits Search(std::u16string text) {
    CIndex index;
    EXPECT_TRUE(index.OpenIndex(dir_.path(), kFixtureBase, 0));
    index.Search(index.MakeQuery(text, false), false);
    Hits hits;
    const HitList& list = index.GetHitList();
    for (size_t i = 0; i < list.hitDocuments.size(); ++i) {
      hits.emplace_back(list.hitDocuments[i], list.hitCounts[i]);
    }
    return hits;
  }

  static TempDir* master_;
  TempDir dir_;
  std::filesystem::path header_, postings_;
  uint32_t blocks_ = 0;
};

TempDir* DamageTest::master_ = nullptr;

const Hits kKan = {{0, 1}, {1, 5000}, {2, 2}};
const Hits kTei = {{0, 1}, {2, 2}};

TEST_F(DamageTest, UndamagedSetAnswersInFull) {
  EXPECT_EQ(Search(u"漢"), kKan);
  EXPECT_EQ(Search(u"丁"), kTei);
  EXPECT_EQ(Search(u"漢字"), (Hits{{0, 1}, {1, 1}}));
  EXPECT_EQ(FirstBlock(U'漢') + 2, blocks_);  // the last list, two blocks long
}

// A first block outside the postings file: the key's list is empty.
TEST_F(DamageTest, FirstBlockBeyondTheFile) {
  for (uint32_t block : {blocks_, blocks_ + 100, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
    SetUp();
    PatchU32(header_, 4ull * KeyOf(U'漢'), block);
    EXPECT_EQ(Search(u"漢"), Hits{}) << block;
    EXPECT_EQ(Search(u"漢字"), Hits{});
    EXPECT_EQ(Search(u"丁"), kTei);  // other lists are untouched
  }
}

// A chain entry naming a block outside the file: the list ends at the block
// change; the document being read is not counted.
TEST_F(DamageTest, ChainEntryBeyondTheFile) {
  PatchU32(header_, kChainTable + 4ull * FirstBlock(U'漢'), blocks_ + 5);
  EXPECT_EQ(Search(u"漢"), (Hits{{0, 1}}));
  EXPECT_EQ(Search(u"漢字"), (Hits{{0, 1}}));
  EXPECT_EQ(Search(u"漢*丁"), (Hits{{0, 1}}));
}

// A block whose chain entry lies beyond nextBlockTable (a header cut short).
TEST_F(DamageTest, BlockWithoutChainEntry) {
  std::filesystem::resize_file(header_, kChainTable + 4ull * FirstBlock(U'漢'));
  EXPECT_EQ(Search(u"漢"), (Hits{{0, 1}}));
  EXPECT_EQ(Search(u"丁"), kTei);
}

// A postings file that ends inside a list, in the middle of a block or at a
// block boundary.
TEST_F(DamageTest, PostingsFileEndsInsideAList) {
  const uint64_t second = (FirstBlock(U'漢') + 1ull) * kPostingBlockSize;
  for (uint64_t size : {second + 100, second, second - 1}) {
    SetUp();
    std::filesystem::resize_file(postings_, size);
    EXPECT_EQ(Search(u"漢"), (Hits{{0, 1}})) << size;
    EXPECT_EQ(Search(u"丁"), kTei);
  }
}

// lastDocumentTable names a document beyond the list's real end: the reader
// runs into the zero padding after the list, whose entries do not ascend.
TEST_F(DamageTest, ListEndsBeforeItsLastDocument) {
  PatchU32(header_, kLastDocumentTable + 4ull * KeyOf(U'丁'), 1000);
  EXPECT_EQ(Search(u"丁"), kTei);
  PatchU32(header_, kLastDocumentTable + 4ull * KeyOf(U'漢'), 1000);  // runs into the file end
  EXPECT_EQ(Search(u"漢"), kKan);
  EXPECT_EQ(Search(u"漢 丁"), (Hits{{0, 2}, {2, 4}}));
}

// A lastDocumentTable entry that is passed over without being met.
TEST_F(DamageTest, ListSkipsItsLastDocument) {
  PatchU32(header_, kLastDocumentTable + 4ull * KeyOf(U'丁'), 1);
  EXPECT_EQ(Search(u"丁"), (Hits{{0, 1}}));
}

// 丁's list: document 0 (delta 00, count 01 00, position 02), then document 2
// (delta 02, count 04 00, positions 202 and 402 as 80 CA 80 C8).
TEST_F(DamageTest, EntryWithoutPositions) {
  const uint64_t list = FirstBlock(U'丁') * uint64_t{kPostingBlockSize};
  Patch(postings_, list + 5, std::string("\0\0", 2));  // document 2: no positions
  EXPECT_EQ(Search(u"丁"), (Hits{{0, 1}}));
  Patch(postings_, list + 1, std::string("\0\0", 2));  // document 0: no positions
  EXPECT_EQ(Search(u"丁"), Hits{});
  EXPECT_EQ(Search(u"漢丁"), Hits{});
}

TEST_F(DamageTest, PositionsRunPastTheirByteCount) {
  const uint64_t list = FirstBlock(U'丁') * uint64_t{kPostingBlockSize};
  ASSERT_EQ(ReadAll(postings_).substr(list, 4), std::string("\x00\x01\x00\x02", 4));
  ASSERT_EQ(ReadAll(postings_)[list + 4], '\x02');
  // Four bytes of positions counted as three: the second number runs past.
  Patch(postings_, list + 5, std::string("\x03\x00", 2));
  EXPECT_EQ(Search(u"丁"), (Hits{{0, 1}}));
  EXPECT_EQ(Search(u"漢丁"), Hits{});
  EXPECT_EQ(Search(u"丁*丁"), Hits{});
}

// Regression: a chain entry that points to its own block, with the list's
// last document at 0xFFFFFFFF, used to loop for ever while memory grew. The
// walk ends after as many blocks as the file has, and no hit lies outside
// the store.
TEST_F(DamageTest, RegressionSelfPointingChainEnds) {
  const uint32_t block = FirstBlock(U'漢');
  PatchU32(header_, kLastDocumentTable + 4ull * KeyOf(U'漢'), 0xFFFFFFFFu);
  PatchU32(header_, kChainTable + 4ull * block, block);
  for (const std::u16string query : {u"漢", u"漢字", u"漢*丁", u"漢 丁"}) {
    const Hits hits = Search(query);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), (std::pair<uint32_t, uint32_t>{0, query == u"漢 丁" ? 2u : 1u}));
    for (const auto& hit : hits)
      EXPECT_LT(hit.first, 3u) << std::string(query.begin(), query.end());
  }
}

// Regression: an index whose lists name records the store does not have (a
// store one record short of its index) listed them with empty names. A
// recordIndex at or beyond the store's count ends the list.
TEST_F(DamageTest, RegressionRecordsBeyondTheStoreEndTheList) {
  const std::filesystem::path store = HeaderPath(dir_.path());
  std::filesystem::resize_file(store, std::filesystem::file_size(store) - (100 + 8));
  EXPECT_EQ(Search(u"漢"), (Hits{{0, 1}, {1, 5000}}));
  EXPECT_EQ(Search(u"丁"), (Hits{{0, 1}}));
  EXPECT_EQ(Search(u"漢*丁"), (Hits{{0, 1}}));
}

// Regression: damage used to end lists without a word. Every damage that
// ends a list early is reported with the postings file's name, and the
// documents found before it stay; an undamaged set reports nothing.
TEST_F(DamageTest, RegressionDamageIsReportedNamingTheFile) {
  const uint64_t tei = FirstBlock(U'丁') * uint64_t{kPostingBlockSize};
  const struct {
    const char* name;
    std::function<void()> damage;
    std::u16string query;
  } cases[] = {
      {"first block beyond the file",
       [&] { PatchU32(header_, 4ull * KeyOf(U'漢'), blocks_ + 100); }, u"漢"},
      {"chain entry beyond the file",
       [&] { PatchU32(header_, kChainTable + 4ull * FirstBlock(U'漢'), blocks_ + 5); }, u"漢字"},
      {"header cut in its chain",
       [&] { std::filesystem::resize_file(header_, kChainTable + 4ull * FirstBlock(U'漢')); },
       u"漢"},
      {"postings file cut in half",
       [&] { std::filesystem::resize_file(postings_, std::filesystem::file_size(postings_) / 2); },
       u"漢"},
      {"list ends before its last document",
       [&] { PatchU32(header_, kLastDocumentTable + 4ull * KeyOf(U'丁'), 1000); }, u"丁"},
      {"list skips its last document",
       [&] { PatchU32(header_, kLastDocumentTable + 4ull * KeyOf(U'丁'), 1); }, u"丁"},
      {"entry without positions", [&] { Patch(postings_, tei + 5, std::string("\0\0", 2)); },
       u"漢 丁"},
      {"positions past their byte count", [&] { Patch(postings_, tei + 5, "\x03\x00"); }, u"丁*丁"},
      // Block 0 holds the list of the lowest key, 一's.
      {"overwritten with zeros", [&] { Patch(postings_, 0, std::string(kPostingBlockSize, '\0')); },
       u"一"},
  };
  for (const auto& c : cases) {
    SetUp();
    {
      CIndex index;
      ASSERT_TRUE(index.OpenIndex(dir_.path(), kFixtureBase, 0));
      std::u16string text = u"漢 丁";
      index.Search(index.MakeQuery(text, false), true);
      EXPECT_TRUE(index.Damage().empty()) << c.name << ": before the damage";
    }
    c.damage();
    CIndex index;
    ASSERT_TRUE(index.OpenIndex(dir_.path(), kFixtureBase, 0));
    std::u16string text = c.query;
    index.Search(index.MakeQuery(text, false), false);
    ASSERT_EQ(index.Damage().size(), 1u) << c.name;
    EXPECT_EQ(index.Damage()[0].kind, DamageKind::postingList) << c.name;
    EXPECT_EQ(index.Damage()[0].file, "Index-idx.m") << c.name;
  }
  // A search that meets no damaged list reports none: each search starts
  // afresh.
  SetUp();
  PatchU32(header_, kLastDocumentTable + 4ull * KeyOf(U'丁'), 1);
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir_.path(), kFixtureBase, 0));
  std::u16string damaged = u"丁", whole = u"漢";
  index.Search(index.MakeQuery(damaged, false), false);
  EXPECT_EQ(index.Damage().size(), 1u);
  index.Search(index.MakeQuery(whole, false), false);
  EXPECT_TRUE(index.Damage().empty());
}

// Random damage anywhere in the postings file or the header tables: every
// query ends, whatever it finds (一?一 and 漢?漢 walk one list for two
// characters).
TEST_F(DamageTest, RandomDamageNeverCrashes) {
  const std::u16string queries[] = {u"漢",     u"丁",    u"漢字",  u"漢*丁", u"丁?一",
                                    u"一一一", u"一?一", u"漢?漢", u"字 丁"};
  std::mt19937 random(12345);
  const uint64_t postingsSize = std::filesystem::file_size(postings_);
  const uint64_t headerSize = std::filesystem::file_size(header_);
  for (int round = 0; round < 60; ++round) {
    SetUp();
    for (int hit = 0; hit < 8; ++hit) {
      const char byte = static_cast<char>(random() & 0xFF);
      if (random() % 4 == 0) {
        const uint32_t keys[] = {KeyOf(U'漢'), KeyOf(U'丁'), KeyOf(U'一'), KeyOf(U'字')};
        const uint64_t table = (random() % 2) ? 0 : kLastDocumentTable;
        Patch(header_, table + 4ull * keys[random() % 4] + random() % 4,
              std::string_view(&byte, 1));
      } else if (random() % 4 == 0) {
        Patch(header_, kChainTable + random() % (headerSize - kChainTable),
              std::string_view(&byte, 1));
      } else {
        Patch(postings_, random() % postingsSize, std::string_view(&byte, 1));
      }
    }
    for (const std::u16string& query : queries) Search(query);
  }
}

}  // namespace
