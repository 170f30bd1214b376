// The catalog file, the catalog tree and its searches.
#include "collection/catalog.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "index/index.h"
#include "support/catalogfixture.h"
#include "support/collectionfixture.h"
#include "support/tempdir.h"

namespace {

// Concatenates each record's encoding. A record that fails to encode is reported as a test failure
// with its error and, as LimitsOfNameAndLevel shows, adds no bytes.
std::string Encode(const std::vector<CatalogRecord>& records) {
  std::string bytes, error;
  for (const auto& r : records) EXPECT_TRUE(EncodeCatalogRecord(r, bytes, error)) << error;
  return bytes;
}

// One category of 500 documents, two books, volumes under each.
std::vector<CatalogRecord> SampleRecords() {
  // Rec takes name, level, docID, docNo and curFileName, as OutlineText shows. docNo is a count,
  // so 為政 covers documents 101 to 300 and 召南 covers 451 to 500; the trailing numbers are the
  // 1-based record indexes.
  return {
      Rec(u"經", 1, 1, 500, 1),      // 1
      Rec(u"論語", 2, 1, 300, 1),    // 2
      Rec(u"學而", 3, 1, 100, 1),    // 3
      Rec(u"為政", 3, 101, 200, 5),  // 4
      Rec(u"詩經", 2, 301, 200, 1),  // 5
      Rec(u"周南", 3, 301, 150, 1),  // 6
      Rec(u"召南", 3, 451, 50, 1),   // 7
  };
}

TEST(CatalogRecordTest, EncodesTheFieldsAtTheirOffsets) {
  std::string bytes, error;
  // Each record is 216 bytes: the name as little-endian UTF-16 in the first 200 bytes, then level
  // at 200, docID at 204, docNo at 208 and curFileName at 212, each little-endian.
  ASSERT_TRUE(EncodeCatalogRecord(Rec(u"學", 3, 0x01020304, 7, 0xABCD), bytes, error));
  ASSERT_EQ(bytes.size(), 216u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);  // U+5B78, little-endian
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x5B);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[200], 3);
  EXPECT_EQ(bytes[204], 0x04);
  EXPECT_EQ(bytes[207], 0x01);
  EXPECT_EQ(bytes[208], 7);
  EXPECT_EQ(static_cast<unsigned char>(bytes[212]), 0xCD);
  EXPECT_EQ(static_cast<unsigned char>(bytes[213]), 0xAB);
  const CatalogRecord back =
      DecodeCatalogRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_EQ(back.name, u"學");
  EXPECT_EQ(back.docID, 0x01020304);
  EXPECT_EQ(back.curFileName, 0xABCD);
}

TEST(CatalogRecordTest, LimitsOfNameAndLevel) {
  std::string bytes, error;
  // The name field holds 100 code units, but the encoder accepts at most 99; levels 0 and 20 are
  // refused too.
  EXPECT_TRUE(EncodeCatalogRecord(Rec(std::u16string(99, u'字'), 1, 1, 1, 1), bytes, error));
  EXPECT_FALSE(EncodeCatalogRecord(Rec(std::u16string(100, u'字'), 1, 1, 1, 1), bytes, error));
  EXPECT_NE(error.find("longer than 99"), std::string::npos) << error;
  EXPECT_FALSE(EncodeCatalogRecord(Rec(u"x", 0, 1, 1, 1), bytes, error));
  EXPECT_FALSE(EncodeCatalogRecord(Rec(u"x", 20, 1, 1, 1), bytes, error));
  EXPECT_EQ(bytes.size(), 216u);  // only the first record was written
}

TEST(CatalogRecordTest, NameWithoutTerminatorStopsAtTheField) {
  std::string bytes(216, '\0');
  // Setting every even byte to 'a' and leaving every odd byte zero gives 100 units of 'a' with no
  // zero unit. Decoding stops at the end of the name field instead of running into the level.
  for (int i = 0; i < 200; i += 2) bytes[i] = 'a';
  EXPECT_EQ(DecodeCatalogRecord(reinterpret_cast<const unsigned char*>(bytes.data())).name.size(),
            100u);
}

TEST(CatalogTreeTest, BuildsTreeParentsAndVolumeLinks) {
  CCatalog catalog;
  catalog.LoadBytes(Encode(SampleRecords()));
  // NextRecord is one past the last record index, so seven records give 8.
  EXPECT_EQ(catalog.NextRecord(), 8);
  const ContentsNodeTag& root = catalog.Root();
  EXPECT_EQ(root.name, u"root");
  EXPECT_EQ(root.level, 0);
  ASSERT_EQ(root.children.size(), 1u);
  const ContentsNodeTag& category = *root.children[0];
  ASSERT_EQ(category.children.size(), 2u);
  EXPECT_EQ(category.parent, &root);
  const ContentsNodeTag& lunyu = *category.children[0];
  const ContentsNodeTag& shijing = *category.children[1];
  EXPECT_EQ(lunyu.name, u"論語");
  EXPECT_EQ(shijing.children.size(), 2u);
  EXPECT_EQ(shijing.children[0]->parent, &shijing);

  // Volume links join consecutive volumes of one book only.
  const ContentsNodeTag* xueer = catalog.Node(3);
  const ContentsNodeTag* weizheng = catalog.Node(4);
  const ContentsNodeTag* zhounan = catalog.Node(6);
  EXPECT_EQ(xueer->previousVolume, nullptr);
  // 為政 and 周南 are adjacent in the file but belong to different books, so 為政 has no next volume.
  EXPECT_EQ(xueer->nextVolume, weizheng);
  EXPECT_EQ(weizheng->previousVolume, xueer);
  EXPECT_EQ(weizheng->nextVolume, nullptr);
  EXPECT_EQ(zhounan->previousVolume, nullptr);
  EXPECT_EQ(zhounan->nextVolume, catalog.Node(7));
  EXPECT_EQ(lunyu.nextVolume, nullptr);  // books are not linked

  // TreeParent gives the parent's record index, with 0 for the root; record indexes outside 1 to 7
  // give null.
  EXPECT_EQ(catalog.TreeParent(1), 0);
  EXPECT_EQ(catalog.TreeParent(4), 2);
  EXPECT_EQ(catalog.TreeParent(7), 5);
  EXPECT_EQ(catalog.Node(4)->recordIndex, 4);
  EXPECT_EQ(catalog.Record(5)->name, u"詩經");
  EXPECT_EQ(catalog.Record(0), nullptr);
  EXPECT_EQ(catalog.Record(8), nullptr);
  EXPECT_EQ(catalog.Node(-1), nullptr);
}

TEST(CatalogTreeTest, RecordWithoutParentLevelStaysOutOfTheTree) {
  CCatalog catalog;
  // The level-3 record comes before any book, and levels 0 and 25 are out of range. All five
  // records still count in NextRecord, but only cat and book enter the tree.
  catalog.LoadRecords({Rec(u"lost volume", 3, 1, 2, 1), Rec(u"odd", 0, 1, 1, 1),
                       Rec(u"deep", 25, 1, 1, 1), Rec(u"cat", 1, 1, 2, 1),
                       Rec(u"book", 2, 1, 2, 1)});
  EXPECT_EQ(catalog.NextRecord(), 6);
  EXPECT_EQ(catalog.Node(1), nullptr);
  EXPECT_EQ(catalog.Node(2), nullptr);
  EXPECT_EQ(catalog.Node(3), nullptr);
  EXPECT_EQ(catalog.TreeParent(1), 0);
  ASSERT_EQ(catalog.Root().children.size(), 1u);
  EXPECT_EQ(catalog.Node(5)->parent, catalog.Node(4));
  // The lost volume cannot be a search range.
  EXPECT_EQ(catalog.ScopeNode(1), nullptr);
  // ScopeNode gives null for a record outside the tree, so such a record makes a saved scope's
  // ScopeNodes fail.
  EXPECT_EQ(catalog.ScopeNode(5), catalog.Node(5));
}

TEST(CatalogTreeTest, TrailingPieceAndRecordsPastTheLimitAreNotRead) {
  // These are one record past the limit plus a 100-byte piece shorter than a record. Only the
  // first kMaxCatalogRecords records are read, and the piece is ignored.
  std::vector<CatalogRecord> records(kMaxCatalogRecords + 1, Rec(u"v", 1, 1, 1, 1));
  std::string bytes = Encode(records);
  bytes.append(100, '\x01');
  CCatalog catalog;
  catalog.LoadBytes(bytes);
  EXPECT_EQ(catalog.NextRecord(), kMaxCatalogRecords + 1);
  EXPECT_EQ(catalog.Root().children.size(), static_cast<size_t>(kMaxCatalogRecords));

  // Input shorter than one record loads nothing and drops what the previous load held.
  catalog.LoadBytes(std::string(215, '\0'));
  EXPECT_EQ(catalog.NextRecord(), 1);
  EXPECT_TRUE(catalog.Root().children.empty());
}

TEST(CatalogTreeTest, MissingFileGivesAnEmptyCatalog) {
  TempDir dir;
  CCatalog catalog;
  catalog.LoadRecords(SampleRecords());
  // A failed load also empties the catalog loaded before it.
  EXPECT_FALSE(catalog.Load(dir.path() / "qel.dir"));
  EXPECT_EQ(catalog.NextRecord(), 1);
  EXPECT_TRUE(catalog.Root().children.empty());
}

// A FIFO named qel.dir makes Load fail at once instead of waiting for a
// writer; a regular file is read up to its 9,999th record.
TEST(CatalogTreeTest, RegressionFifoIsRefusedAndLongFileIsCut) {
  TempDir dir;
  CCatalog catalog;
  catalog.LoadRecords(SampleRecords());
  ASSERT_EQ(::mkfifo((dir.path() / "qel.dir").c_str(), 0600), 0);
  EXPECT_FALSE(catalog.Load(dir.path() / "qel.dir"));
  EXPECT_EQ(catalog.NextRecord(), 1);
  EXPECT_TRUE(catalog.Root().children.empty());

  std::filesystem::remove(dir.path() / "qel.dir");
  // With kMaxCatalogRecords + 2 records, Load succeeds but keeps only the first
  // kMaxCatalogRecords, so NextRecord is one past that.
  std::ofstream(dir.path() / "qel.dir", std::ios::binary)
      << Encode(std::vector<CatalogRecord>(kMaxCatalogRecords + 2, Rec(u"v", 1, 1, 1, 1)));
  ASSERT_TRUE(catalog.Load(dir.path() / "qel.dir"));
  EXPECT_EQ(catalog.NextRecord(), kMaxCatalogRecords + 1);
}

TEST(FindParentNodeTest, AnswersTheLastNodeOneLevelUp) {
  CCatalog catalog;
  catalog.LoadRecords(SampleRecords());
  ContentsNodeTag volume;
  volume.level = 3;
  // The volume's parent is 詩經, the last level-2 node in depth order, not 論語. No level-4 node
  // exists for level 5, and a null root gives null.
  EXPECT_EQ(FindParentNode(&catalog.Root(), volume), catalog.Node(5));
  ContentsNodeTag book;
  book.level = 2;
  EXPECT_EQ(FindParentNode(&catalog.Root(), book), catalog.Node(1));
  ContentsNodeTag category;
  category.level = 1;
  EXPECT_EQ(FindParentNode(&catalog.Root(), category), &catalog.Root());
  ContentsNodeTag tooDeep;
  tooDeep.level = 5;
  EXPECT_EQ(FindParentNode(&catalog.Root(), tooDeep), nullptr);
  EXPECT_EQ(FindParentNode(nullptr, volume), nullptr);
}

TEST(FindScopeNodeTest, MatchesAllFourFieldsFirstInDepthOrder) {
  CCatalog catalog;
  // Two volumes with the same fields: the first one wins.
  auto records = SampleRecords();
  // The twin matches 召南 in level, docID, docNo and curFileName but not in name, so the name is not
  // compared.
  records.push_back(Rec(u"twin", 3, 451, 50, 1));
  catalog.LoadRecords(records);
  EXPECT_EQ(FindScopeNode(&catalog.Root(), *catalog.Record(8)), catalog.Node(7));
  EXPECT_EQ(catalog.ScopeNode(4), catalog.Node(4));
  // Differing from 為政 only in curFileName is enough to match nothing.
  EXPECT_EQ(FindScopeNode(&catalog.Root(), Rec(u"", 3, 101, 200, 6)), nullptr);
  EXPECT_EQ(FindScopeNode(&catalog.Root(), Rec(u"", 0, 0, 0, 0)), nullptr);  // not the root
  EXPECT_EQ(catalog.ScopeNode(0), nullptr);
}

TEST(CatalogOutlineTest, OneIndentedLinePerRecord) {
  CCatalog catalog;
  catalog.LoadRecords(
      {Rec(u"經", 1, 1, 3, 1), Rec(u"論語", 2, 1, 3, 1), Rec(u"學而", 3, 1, 3, 12)});
  // Each line has one tab of indent per level below 1, then its fields separated by tabs.
  EXPECT_EQ(catalog.OutlineText(),
            "name=經\tdocID=1\tdocNo=3\tcurFileName=1\n"
            "\tname=論語\tdocID=1\tdocNo=3\tcurFileName=1\n"
            "\t\tname=學而\tdocID=1\tdocNo=3\tcurFileName=12\n");
}

TEST(CatalogFileTest, WritesAndReadsBack) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteCatalogFile(dir.path() / "qel.dir", SampleRecords(), error)) << error;
  // The file is seven records of 216 bytes and nothing else, so it has no header.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "qel.dir"), 7u * 216u);
  CCatalog catalog;
  ASSERT_TRUE(catalog.Load(dir.path() / "qel.dir"));
  ASSERT_EQ(catalog.NextRecord(), 8);
  EXPECT_EQ(catalog.Record(4)->name, u"為政");
  EXPECT_EQ(catalog.Record(4)->docID, 101);
  EXPECT_EQ(catalog.Record(4)->curFileName, 5);
}

TEST(CatalogFileTest, RefusesTooManyRecordsAndWritesNothing) {
  TempDir dir;
  std::string error;
  std::vector<CatalogRecord> records(kMaxCatalogRecords + 1, Rec(u"v", 1, 1, 1, 1));
  EXPECT_FALSE(WriteCatalogFile(dir.path() / "qel.dir", records, error));
  // The refusal comes before any file is created, and exactly kMaxCatalogRecords records are
  // accepted.
  EXPECT_NE(error.find("9999"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "qel.dir"));
  records.resize(kMaxCatalogRecords);
  EXPECT_TRUE(WriteCatalogFile(dir.path() / "qel.dir", records, error)) << error;
}

// Regression: the reader read the catalog by its path after opening the
// index, so a collection replaced in between paired the old index with the
// new catalog.
TEST(CatalogFileTest, RegressionCatalogComesFromTheCollectionTheIndexHolds) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "collection";
  const std::filesystem::path next = dir.path() / "next";
  const std::vector<FixtureDocument> documents = {{"vol1\\0001.htm", {MainRun(u"學而")}}};
  std::string error;
  // Both folders hold the same documents, but the held folder's catalog has 3 records and the
  // replacement's has 7, so NextRecord tells which one was read.
  for (const auto& [path, records] : {std::pair{folder, 3}, std::pair{next, 7}}) {
    std::filesystem::create_directory(path);
    ASSERT_TRUE(BuildCollection(path, documents));
    std::vector<CatalogRecord> sample = SampleRecords();
    sample.resize(static_cast<size_t>(records));
    ASSERT_TRUE(WriteCatalogFile(path / "qel.dir", sample, error)) << error;
  }
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(folder, u"Index", indexKindFull));
  // The builder's exchange: the old folder moves aside, the new one takes its name.
  std::filesystem::rename(folder, dir.path() / "collection.old-1");
  std::filesystem::rename(next, folder);
  CCatalog catalog;
  ASSERT_TRUE(catalog.Load(index, folder));
  // A result of 4 means the catalog came from the folder the index still holds, now renamed, and
  // not from the path.
  EXPECT_EQ(catalog.NextRecord(), 4);
  // Without a held folder the catalog is read by its path.
  index.ReleaseFolder();
  // After ReleaseFolder the path is read, which gives the seven-record catalog.
  ASSERT_TRUE(catalog.Load(index, folder));
  EXPECT_EQ(catalog.NextRecord(), 8);
}

}  // namespace
