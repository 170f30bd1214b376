/*
 * Checks the record store from both ends: CFileListWriter writes a header file and a scrambled
 * content file, and CFileList opens the pair and hands back document lengths, documents, record
 * names and searches by the number in a name. The header starts with a 268-byte prefix holding the
 * header value and the name width, then one record per document of name width plus 8 bytes giving
 * the name, the document's end offset and its length, so a document starts at end minus length.
 * Stores are built through WriteStore, or by hand with RawHeader and Scramble to reach damaged
 * layouts. Reads on closed, failed or damaged stores must return false, and Open must succeed
 * before any read.
 */
#include "store/filelist.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "file/utf8path.h"
#include "store/filelistwriter.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// Binary mode keeps every byte as stored; a file that cannot be opened reads as empty.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte value, and the scramble constant itself (which is stored as 0).
std::string AllByteValues() {
  // Values 0 to 255 in order, 256 bytes in all.
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// Each test gets its own temporary directory and one store object.
class StoreTest : public ::testing::Test {
 protected:
  bool OpenStore() { return store_.Open(dir_.path(), kFixtureBase); }

  // Declared before store_, so the store is destroyed first.
  TempDir dir_;
  CFileList store_;
};

// ---------------------------------------------------------------------------
// Round trip: what the writer writes, the store reads back byte for byte.

TEST_F(StoreTest, RoundTripGivesBackTheSameBytes) {
  const Records records = {
      {"vol1\\0001.htm", "<html><body>\xE4\xB8\x80</body></html>"},
      {"vol1\\0002.htm", ""},
      {"vol1\\0003.htm", AllByteValues()},
      // Larger than the writer's chunk.
      {"vol2\\0004.htm", std::string(200 * 1024, '\xA5') + "tail"},
  };
  // Header value 1234 and name width 100 go into the header's prefix and are read back below.
  ASSERT_TRUE(WriteStore(dir_.path(), records, 1234, 100));
  ASSERT_TRUE(OpenStore());
  EXPECT_EQ(store_.GetHeaderValue(), 1234);
  EXPECT_EQ(store_.GetNameWidth(), 100);
  ASSERT_EQ(store_.GetRecordCount(), static_cast<int32_t>(records.size()));
  for (int32_t i = 0; i < store_.GetRecordCount(); ++i) {
    SCOPED_TRACE(i);
    // 99 and "left over" show that the reads overwrite their outputs rather than leave or extend
    // them.
    uint32_t length = 99;
    ASSERT_TRUE(store_.GetDocumentLength(i, length));
    EXPECT_EQ(length, records[i].second.size());
    std::string document = "left over";
    ASSERT_TRUE(store_.ReadDocument(i, document));
    EXPECT_EQ(document, records[i].second);
    std::string name;
    ASSERT_TRUE(store_.GetRecordName(i, name));
    EXPECT_EQ(name, records[i].first);
  }
}

TEST_F(StoreTest, RoundTripAtEveryKindOfNameWidth) {
  for (int32_t width : {1, 2, 13, 100, 260}) {
    SCOPED_TRACE(width);
    // A name needs a NUL inside its field, so width - 1 bytes is the longest; width 1 allows only
    // the empty name.
    const std::string name(static_cast<size_t>(width - 1), 'n');  // the longest that fits
    // Each width rewrites the store in the same directory and opens it over the one already open;
    // -7 shows that a negative header value survives.
    ASSERT_TRUE(WriteStore(dir_.path(), {{name, "first"}, {"", "second"}}, -7, width));
    ASSERT_TRUE(OpenStore());
    EXPECT_EQ(store_.GetNameWidth(), width);
    EXPECT_EQ(store_.GetHeaderValue(), -7);
    ASSERT_EQ(store_.GetRecordCount(), 2);
    std::string text;
    ASSERT_TRUE(store_.GetRecordName(0, text));
    EXPECT_EQ(text, name);
    ASSERT_TRUE(store_.ReadDocument(1, text));
    EXPECT_EQ(text, "second");
  }
}

TEST_F(StoreTest, WriterLaysOutHeaderAndScrambledContent) {
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\1.htm", "xy"}, {"a\\2.htm", "z"}, {"a\\3.htm", "uvw"}},
                         5, 100));
  const std::string header = ReadWholeFile(HeaderPath(dir_.path()));
  // RawHeader records are name, end offset and length: "xy" ends at 2, "z" at 3 and "uvw" at 6, so
  // each starts at end minus length.
  const std::string expected =
      RawHeader(5, 100, {{"a\\1.htm", 2, 2}, {"a\\2.htm", 3, 1}, {"a\\3.htm", 6, 3}});
  EXPECT_EQ(header, expected);
  // Record 2 starts at 268 + 2 * 108.
  EXPECT_EQ(header.substr(484, 7), "a\\3.htm");
  // The content is the documents in order with no gaps, then scrambled.
  EXPECT_EQ(ReadWholeFile(ContentPath(dir_.path())), Scramble("xyzuvw"));
}

TEST_F(StoreTest, ReadsDocumentsInAnyOrderAndWithGaps) {
  // Content: "....BBBB..AAA" with record 0 -> AAA, record 1 -> BBBB.
  const std::string content = Scramble("....BBBB..AAA");
  ASSERT_TRUE(WriteFile(ContentPath(dir_.path()), content));
  ASSERT_TRUE(WriteFile(HeaderPath(dir_.path()),
                        RawHeader(0, 16, {{"x\\1.htm", 13, 3}, {"x\\2.htm", 8, 4}})));
  ASSERT_TRUE(OpenStore());
  std::string document;
  ASSERT_TRUE(store_.ReadDocument(0, document));
  EXPECT_EQ(document, "AAA");
  ASSERT_TRUE(store_.ReadDocument(1, document));
  EXPECT_EQ(document, "BBBB");
}

TEST_F(StoreTest, NameFillingTheWholeFieldIsReadToTheFieldEnd) {
  ASSERT_TRUE(WriteFile(ContentPath(dir_.path()), ""));
  // Width 8 and an 8-byte name leave no room for a NUL.
  ASSERT_TRUE(WriteFile(HeaderPath(dir_.path()), RawHeader(0, 8, {{"abcdefgh", 0, 0}})));
  ASSERT_TRUE(OpenStore());
  std::string name;
  ASSERT_TRUE(store_.GetRecordName(0, name));
  EXPECT_EQ(name, "abcdefgh");
}

TEST_F(StoreTest, NonAsciiBaseNameNamesTheFilesInUtf8) {
  CFileListWriter writer;
  std::string error;
  // The base name is not ASCII; the header file takes its UTF-8 bytes with "-fl.h" appended.
  ASSERT_TRUE(writer.Create(dir_.path(), u"\u7D22\u5F15", 100, error)) << error;
  ASSERT_TRUE(writer.Add("a\\1.htm", "doc", error)) << error;
  ASSERT_TRUE(writer.Finish(0, error)) << error;
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / PathFromUtf8("\xE7\xB4\xA2\xE5\xBC\x95-fl.h")));
  // Open finds the files only if it builds the same UTF-8 names.
  ASSERT_TRUE(store_.Open(dir_.path(), u"\u7D22\u5F15"));
  std::string document;
  ASSERT_TRUE(store_.ReadDocument(0, document));
  EXPECT_EQ(document, "doc");
}

// ---------------------------------------------------------------------------
// Open, Close and the closed store.

TEST_F(StoreTest, ReadsOnAClosedStoreFailAndWriteNothing) {
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\1.htm", "doc"}}));
  // Every read fails, the count reads 0, and each output keeps its preset value.
  auto expectAllFail = [this] {
    uint32_t length = 77;
    std::string buffer = "untouched";
    std::string name = "untouched";
    int32_t found = 55;
    EXPECT_FALSE(store_.GetDocumentLength(0, length));
    EXPECT_FALSE(store_.ReadDocument(0, buffer));
    EXPECT_FALSE(store_.GetRecordName(0, name));
    EXPECT_FALSE(store_.FindByNumber(0, 1, found));
    EXPECT_EQ(store_.GetRecordCount(), 0);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(buffer, "untouched");
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(found, 55);
  };
  {
    SCOPED_TRACE("before Open");
    EXPECT_FALSE(store_.IsOpen());
    expectAllFail();
  }
  // Opened and closed again, so the second check covers a store that had been open.
  ASSERT_TRUE(OpenStore());
  store_.Close();
  {
    SCOPED_TRACE("after Close");
    EXPECT_FALSE(store_.IsOpen());
    expectAllFail();
  }
}

TEST_F(StoreTest, FailedSecondOpenLeavesTheStoreClosed) {
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\1.htm", "doc"}}));
  ASSERT_TRUE(OpenStore());
  // With the content file gone, opening the same directory again fails.
  std::filesystem::remove(ContentPath(dir_.path()));
  EXPECT_FALSE(OpenStore());
  // The earlier successful open is not kept once a later one fails.
  EXPECT_FALSE(store_.IsOpen());
  uint32_t length = 0;
  EXPECT_FALSE(store_.GetDocumentLength(0, length));
}

TEST_F(StoreTest, SecondOpenReadsTheNewStore) {
  TempDir other;
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\1.htm", "first store"}}, 1));
  ASSERT_TRUE(WriteStore(other.path(), {{"a\\1.htm", "second store"}, {"a\\2.htm", ""}}, 2));
  ASSERT_TRUE(OpenStore());
  // Opening while already open replaces the first store: header value 2 and two records.
  ASSERT_TRUE(store_.Open(other.path(), kFixtureBase));
  EXPECT_EQ(store_.GetHeaderValue(), 2);
  EXPECT_EQ(store_.GetRecordCount(), 2);
  std::string document;
  ASSERT_TRUE(store_.ReadDocument(0, document));
  EXPECT_EQ(document, "second store");
}

struct BadOpenCase {
  const char* label;
  bool writeHeader;
  std::string header;
  bool writeContent;
};

TEST_F(StoreTest, OpenFailsOnMissingOrDamagedFiles) {
  // The prefix alone with width 100 and no records, valid by itself.
  const std::string good = RawHeader(0, 100, {});
  // Missing files, an empty or 267-byte header, and widths outside 1 to 260 all fail to open.
  const BadOpenCase cases[] = {
      {"HeaderMissing", false, "", true},
      {"ContentMissing", true, good, false},
      {"HeaderEmpty", true, "", true},
      {"HeaderShorterThanPrefix", true, good.substr(0, 267), true},
      {"NameWidthZero", true, RawHeader(0, 0, {}), true},
      {"NameWidthNegative", true, RawHeader(0, -1, {}), true},
      {"NameWidthMostNegative", true, RawHeader(0, INT32_MIN, {}), true},
      {"NameWidth261", true, RawHeader(0, 261, {}), true},
      {"NameWidthHuge", true, RawHeader(0, INT32_MAX, {}), true},
  };
  for (const BadOpenCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory per case while store_ is reused, so every failure must leave it closed.
    TempDir dir;
    if (c.writeHeader) {
      ASSERT_TRUE(WriteFile(HeaderPath(dir.path()), c.header));
    }
    if (c.writeContent) {
      ASSERT_TRUE(WriteFile(ContentPath(dir.path()), ""));
    }
    EXPECT_FALSE(store_.Open(dir.path(), kFixtureBase));
    EXPECT_FALSE(store_.IsOpen());
  }
}

// Every failure leaves its reason: the file and the cause.
TEST_F(StoreTest, FailuresNameTheFileAndTheCause) {
  const std::string good = RawHeader(0, 100, {});
  const struct {
    const char* label;
    std::string header;  // "-" : no header file
    bool writeContent;
    const char* fileNamed;
    const char* causeHolds;
  } cases[] = {
      {"HeaderMissing", "-", true, "Index-fl.h", "No such file"},
      {"ContentMissing", good, false, "Index-fl.cnt", "No such file"},
      {"HeaderShorterThanPrefix", good.substr(0, 267), true, "Index-fl.h", "ends early"},
      {"NameWidthZero", RawHeader(0, 0, {}), true, "Index-fl.h", "name width 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    if (c.header != "-") {
      ASSERT_TRUE(WriteFile(HeaderPath(dir.path()), c.header));
    }
    if (c.writeContent) {
      ASSERT_TRUE(WriteFile(ContentPath(dir.path()), ""));
    }
    CFileList store;
    EXPECT_FALSE(store.Open(dir.path(), kFixtureBase));
    EXPECT_NE(store.LastError().find(c.fileNamed), std::string::npos) << store.LastError();
    EXPECT_NE(store.LastError().find(c.causeHolds), std::string::npos) << store.LastError();
  }

  // Reads of an open store: a record beyond the header, bytes beyond the
  // content file.
  ASSERT_TRUE(WriteFile(ContentPath(dir_.path()), Scramble("0123")));
  ASSERT_TRUE(WriteFile(HeaderPath(dir_.path()), RawHeader(0, 16, {{"a\\1.htm", 9, 9}})));
  ASSERT_TRUE(OpenStore());
  std::string buffer;
  // Index 1 is past the single record.
  EXPECT_FALSE(store_.ReadDocument(1, buffer));
  EXPECT_NE(store_.LastError().find("no record 1"), std::string::npos) << store_.LastError();
  // Record 0 would span bytes 0 to 9 of a 4-byte file.
  EXPECT_FALSE(store_.ReadDocument(0, buffer));
  EXPECT_NE(store_.LastError().find("outside the content file"), std::string::npos)
      << store_.LastError();
}

// A header holding just the prefix is a valid store with no records.
TEST_F(StoreTest, OpenAcceptsAHeaderWithNoRecords) {
  ASSERT_TRUE(WriteFile(HeaderPath(dir_.path()), RawHeader(3, 260, {})));
  ASSERT_TRUE(WriteFile(ContentPath(dir_.path()), ""));
  ASSERT_TRUE(OpenStore());
  EXPECT_EQ(store_.GetRecordCount(), 0);
  EXPECT_EQ(store_.GetHeaderValue(), 3);
}

#ifndef _WIN32  // Windows has no FIFOs.
// A FIFO named like a store file is refused at once instead of waiting for a
// writer.
TEST_F(StoreTest, RegressionOpenRefusesAFifoForEitherFile) {
  // Once as the header file beside an empty content file, once as the content file beside a valid
  // header.
  for (const bool fifoHeader : {true, false}) {
    SCOPED_TRACE(fifoHeader ? "header" : "content");
    TempDir dir;
    const std::filesystem::path fifo =
        fifoHeader ? HeaderPath(dir.path()) : ContentPath(dir.path());
    const std::filesystem::path file =
        fifoHeader ? ContentPath(dir.path()) : HeaderPath(dir.path());
    // Read and write for the owner only.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(WriteFile(file, fifoHeader ? "" : RawHeader(0, 100, {})));
    EXPECT_FALSE(store_.Open(dir.path(), kFixtureBase));
    EXPECT_FALSE(store_.IsOpen());
  }
}
#endif

TEST_F(StoreTest, OpenRejectsPathsBeyondThePlatformLimit) {
  // PATH_MAX characters of base name alone reach the platform limit, so both the reader and the
  // writer refuse.
  const std::u16string longBase(PATH_MAX, u'x');
  EXPECT_FALSE(store_.Open(dir_.path(), longBase));
  EXPECT_FALSE(store_.IsOpen());
  CFileListWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Create(dir_.path(), longBase, 100, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(StoreTest, OpenRejectsABaseNameThatIsNotValidUtf16) {
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\1.htm", "doc"}}));
  // U+D800 alone is an unpaired surrogate, not valid UTF-16.
  EXPECT_FALSE(store_.Open(dir_.path(), u"Index\xD800"));
  EXPECT_FALSE(store_.IsOpen());
}

// ---------------------------------------------------------------------------
// Damaged records and out-of-range indexes: false, and no bytes handed out.

class DamagedStoreTest : public StoreTest {
 protected:
  // content "0123456789" (10 bytes); records as given, W = 16.
  void WriteDamaged(const std::vector<RawRecord>& records, std::string trailing = "") {
    // Name width 16 makes each record 24 bytes after the 268-byte prefix.
    ASSERT_TRUE(WriteFile(ContentPath(dir_.path()), Scramble("0123456789")));
    // Any trailing bytes land after the whole records.
    ASSERT_TRUE(WriteFile(HeaderPath(dir_.path()), RawHeader(0, 16, records) + trailing));
    ASSERT_TRUE(OpenStore());
  }
  // "untouched" shows that a failed read leaves the buffer unchanged.
  void ExpectNoDocument(int32_t index) {
    std::string buffer = "untouched";
    EXPECT_FALSE(store_.ReadDocument(index, buffer));
    EXPECT_EQ(buffer, "untouched");
  }
};

TEST_F(DamagedStoreTest, RegressionReadOfNegativeRecordIndexFails) {
  WriteDamaged({{"a\\1.htm", 10, 10}});
  // Negative indexes fail, INT32_MIN included, and leave every output unchanged.
  ExpectNoDocument(-1);
  ExpectNoDocument(INT32_MIN);
  uint32_t length = 42;
  std::string name = "untouched";
  EXPECT_FALSE(store_.GetDocumentLength(-1, length));
  EXPECT_FALSE(store_.GetRecordName(-1, name));
  EXPECT_EQ(length, 42u);
  EXPECT_EQ(name, "untouched");
}

TEST_F(DamagedStoreTest, RegressionReadAtOrBeyondRecordCountFails) {
  WriteDamaged({{"a\\1.htm", 10, 10}});
  ASSERT_EQ(store_.GetRecordCount(), 1);
  // 1 equals the count itself, and INT32_MAX is the largest index.
  for (int32_t index : {1, 2, INT32_MAX}) {
    SCOPED_TRACE(index);
    ExpectNoDocument(index);
    uint32_t length = 42;
    std::string name = "untouched";
    EXPECT_FALSE(store_.GetDocumentLength(index, length));
    EXPECT_FALSE(store_.GetRecordName(index, name));
    EXPECT_EQ(length, 42u);
    EXPECT_EQ(name, "untouched");
  }
}

TEST_F(DamagedStoreTest, RegressionPartialTrailingRecordIsNoRecord) {
  // One whole record and the first 20 bytes of a second one.
  WriteDamaged({{"a\\1.htm", 10, 10}}, std::string(20, 'p'));
  EXPECT_EQ(store_.GetRecordCount(), 1);
  ExpectNoDocument(1);
  int32_t found = 0;
  // With only record 0 whole, the miss leaves found at 0.
  EXPECT_FALSE(store_.FindByNumber(0, 2, found));
  EXPECT_EQ(found, 0);
}

TEST_F(DamagedStoreTest, RegressionDocumentEndBeforeItsLengthFails) {
  // Record 0 ends at 3 but claims 4 bytes, so it would start before the file; record 1 ends at 0
  // with the largest uint32_t length.
  WriteDamaged({{"a\\1.htm", 3, 4}, {"a\\2.htm", 0, 0xFFFFFFFF}});
  ExpectNoDocument(0);
  ExpectNoDocument(1);
  // The length alone is still what the record says.
  uint32_t length = 0;
  ASSERT_TRUE(store_.GetDocumentLength(1, length));
  EXPECT_EQ(length, 0xFFFFFFFFu);
}

TEST_F(DamagedStoreTest, RegressionDocumentBeyondTheContentFileFails) {
  // Each record's end and length are checked against the 10-byte content.
  WriteDamaged({{"a\\1.htm", 11, 2},
                {"a\\2.htm", 0xFFFFFFFF, 0xFFFFFFFF},
                {"a\\3.htm", 10, 10},
                {"a\\4.htm", 10, 0},
                {"a\\5.htm", 11, 0}});
  ExpectNoDocument(0);  // one byte past the end
  ExpectNoDocument(1);  // 4 GiB claimed
  std::string document;
  ASSERT_TRUE(store_.ReadDocument(2, document));  // exactly the whole file
  EXPECT_EQ(document, "0123456789");
  ASSERT_TRUE(store_.ReadDocument(3, document));  // empty, at the very end
  EXPECT_EQ(document, "");
  ExpectNoDocument(4);  // empty, but past the end
}

TEST_F(DamagedStoreTest, RegressionShortReadFails) {
  // The files shrink after Open: the reads come up short.
  WriteDamaged({{"a\\1.htm", 10, 4}, {"a\\2.htm", 2, 2}});
  // Record 0 ends at 10, past the new 8-byte end; record 1 ends at 2 and still reads.
  std::filesystem::resize_file(ContentPath(dir_.path()), 8);
  ExpectNoDocument(0);
  std::string document;
  ASSERT_TRUE(store_.ReadDocument(1, document));
  EXPECT_EQ(document, "01");
  // The header is cut to the prefix, record 0's 24 bytes and 10 of record 1's, so every read of
  // record 1 falls short.
  std::filesystem::resize_file(HeaderPath(dir_.path()), 268 + 24 + 10);
  uint32_t length = 42;
  std::string name = "untouched";
  EXPECT_FALSE(store_.GetDocumentLength(1, length));
  EXPECT_FALSE(store_.GetRecordName(1, name));
  ExpectNoDocument(1);
  EXPECT_EQ(length, 42u);
  EXPECT_EQ(name, "untouched");
  int32_t found = 0;
  // The scan reaches record 1's cut name and fails.
  EXPECT_FALSE(store_.FindByNumber(0, 2, found));
}

TEST_F(DamagedStoreTest, EmptyDocumentReadsAsNothing) {
  // Length 0 gives an empty document whose end lies inside the file, and the old buffer contents
  // are cleared.
  WriteDamaged({{"a\\1.htm", 5, 0}});
  std::string document = "left over";
  ASSERT_TRUE(store_.ReadDocument(0, document));
  EXPECT_EQ(document, "");
}

// ---------------------------------------------------------------------------
// The document number of a record name.

TEST(DocumentNumberOfName, ReadsTheNumberBehindTheLastBackslash) {
  struct Case {
    const char* name;
    bool has;
    int32_t number;
  };
  // The text between the last backslash and the last dot after it is read as a number: leading
  // white space, at most one sign, then digits up to the first other character, with 0 when no
  // digit comes. A name with no such dot gives false.
  const Case cases[] = {
      {"vol1\\0012.htm", true, 12},
      {"vol1\\12.5.htm", true, 12},  // number text runs to the last dot
      {"vol1\\abc.htm", true, 0},    // no leading digits
      {"vol1\\.htm", true, 0},       // empty number text
      {"a\\b\\7.htm", true, 7},      // last backslash counts
      {"a.b\\9.c", true, 9},
      {"x\\  \t-7.htm", true, -7},  // white space and one sign
      {"x\\+8x.htm", true, 8},      // stops at the first non-digit
      {"x\\--5.htm", true, 0},      // only one sign
      {"x\\ 12 .htm", true, 12},
      {"x\\2147483647.htm", true, INT32_MAX},
      {"x\\-2147483648.htm", true, INT32_MIN},
      // Only 11 characters of the number text are read, then held in range.
      {"x\\123456789012.htm", true, INT32_MAX},
      {"x\\-99999999999.htm", true, INT32_MIN},
      {"x\\00000000004.htm", true, 4},
      {"x\\000000000045.htm", true, 4},
      {"vol1.htm", false, 0},  // no backslash
      {"a.b\\c", false, 0},    // no dot after the last backslash
      {"a\\", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 31337 must survive when there is no number, so the output is written only on success.
    int32_t number = 31337;
    EXPECT_EQ(CFileList::DocumentNumberOfName(c.name, number), c.has);
    EXPECT_EQ(number, c.has ? c.number : 31337);
  }
}

// ---------------------------------------------------------------------------
// FindByNumber.

TEST_F(StoreTest, FindByNumberScansFromTheStart) {
  // Indexes 0 to 5 hold 11, 12, 12, no number, number text without digits (so 0), and -3.
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\11.htm", ""},
                                       {"a\\12.htm", ""},
                                       {"b\\12.htm", ""},
                                       {"vol1.htm", ""},
                                       {"vol1\\abc.htm", ""},
                                       {"c\\-3.htm", ""}}));
  ASSERT_TRUE(OpenStore());
  struct Case {
    const char* label;
    int32_t start;
    int32_t number;
    bool result;
    int32_t found;
  };
  // The start index itself is examined. A miss leaves found one below where the scan stopped: 5
  // for the six records, and 999 when starting at 1000.
  const Case cases[] = {
      {"FirstOfTwoWins", 0, 12, true, 1},
      {"NearestAfterStartWins", 2, 12, true, 2},
      {"StartItselfIsExamined", 1, 12, true, 1},
      {"TextWithoutDigitsIsZero", 0, 0, true, 4},  // vol1.htm has no number
      {"NegativeNumber", 0, -3, true, 5},
      {"NotFoundEndsAtLastRecord", 0, 99, false, 5},
      {"NotAfterStart", 2, 11, false, 5},
      {"StartAtCount", 6, 12, false, 5},
      {"StartFarPastTheEnd", 1000, 12, false, 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int32_t found = -100;
    EXPECT_EQ(store_.FindByNumber(c.start, c.number, found), c.result);
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(StoreTest, FindByNumberNeverFindsANameWithoutNumber) {
  // Neither name has a number, so 0 matches nothing and found ends at the last index, 1.
  ASSERT_TRUE(WriteStore(dir_.path(), {{"vol1.htm", ""}, {"a\\b", ""}}));
  ASSERT_TRUE(OpenStore());
  int32_t found = -100;
  EXPECT_FALSE(store_.FindByNumber(0, 0, found));
  EXPECT_EQ(found, 1);
}

TEST_F(StoreTest, RegressionFindByNumberWithNegativeStartFails) {
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\0.htm", ""}}));
  ASSERT_TRUE(OpenStore());
  // Negative starts fail and leave found as it was.
  for (int32_t start : {-1, INT32_MIN}) {
    int32_t found = 55;
    EXPECT_FALSE(store_.FindByNumber(start, 0, found));
    EXPECT_EQ(found, 55);
  }
}

TEST_F(StoreTest, FindByNumberThenReadsStillWork) {
  // The scan moves the header file's position; reads seek for themselves.
  ASSERT_TRUE(WriteStore(dir_.path(), {{"a\\1.htm", "one"}, {"a\\2.htm", "two"}}));
  ASSERT_TRUE(OpenStore());
  int32_t found = 0;
  ASSERT_TRUE(store_.FindByNumber(0, 2, found));
  std::string document;
  ASSERT_TRUE(store_.ReadDocument(found, document));
  EXPECT_EQ(document, "two");
  ASSERT_TRUE(store_.ReadDocument(0, document));
  EXPECT_EQ(document, "one");
}

// ---------------------------------------------------------------------------
// The writer's refusals.

TEST_F(StoreTest, WriterRejectsWhatTheFormatCannotHold) {
  CFileListWriter writer;
  std::string error;
  // Widths 0, -1 and 261 lie outside 1 to 260.
  for (int32_t width : {0, -1, 261}) {
    SCOPED_TRACE(width);
    error.clear();
    EXPECT_FALSE(writer.Create(dir_.path(), kFixtureBase, width, error));
    EXPECT_FALSE(error.empty());
  }
  ASSERT_TRUE(writer.Create(dir_.path(), kFixtureBase, 8, error)) << error;
  error.clear();
  EXPECT_FALSE(writer.Add("12345678", "x", error));  // needs 9 bytes with its NUL
  EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
  error.clear();
  // A name with an embedded NUL is refused.
  EXPECT_FALSE(writer.Add(std::string("a\0b", 3), "x", error));
  EXPECT_FALSE(error.empty());
  // Refused records leave the store as it was.
  ASSERT_TRUE(writer.Add("1234567", "kept", error)) << error;
  // Header value 9; after Finish no record can be added.
  ASSERT_TRUE(writer.Finish(9, error)) << error;
  EXPECT_FALSE(writer.Add("late", "x", error));
  // Only "1234567" was stored; the refused names left no record behind.
  ASSERT_TRUE(OpenStore());
  ASSERT_EQ(store_.GetRecordCount(), 1);
  std::string document;
  ASSERT_TRUE(store_.ReadDocument(0, document));
  EXPECT_EQ(document, "kept");
}

TEST_F(StoreTest, WriterReportsFilesItCannotCreate) {
  CFileListWriter writer;
  std::string error;
  // The folder does not exist, so the files cannot be created; after the failed Create, Add and
  // Finish fail too.
  EXPECT_FALSE(writer.Create(dir_.path() / "missing" / "folder", kFixtureBase, 100, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  EXPECT_FALSE(writer.Add("a\\1.htm", "x", error));
  EXPECT_FALSE(writer.Finish(0, error));
}

TEST(StoreWriter, RegressionWriteErrorIsReported) {
  // /dev/full accepts the open and fails every write that reaches it. The
  // writer writes the content file as Index-fl.cnt.part.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  // The link takes the writer's content file name, so every write reaches /dev/full.
  std::filesystem::create_symlink("/dev/full", dir.path() / "Index-fl.cnt.part");
  CFileListWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Create(dir.path(), kFixtureBase, 100, error)) << error;
  // Small writes sit in the buffer; a large one or the final flush fails.
  const bool added = writer.Add("a\\1.htm", std::string(1 << 20, 'x'), error);
  // Finish runs only if Add succeeded, so one of the two must fail and set the error.
  const bool finished = added && writer.Finish(0, error);
  EXPECT_FALSE(added && finished);
  EXPECT_FALSE(error.empty());
}

}  // namespace

// Names read together come back in request order, across the pieces the
// header is read in (about 980 records of width 260 each), repeats included.
TEST_F(StoreTest, RecordNamesOfManyRecordsInAnyOrder) {
  std::vector<std::pair<std::string, std::string>> records;
  for (int i = 0; i < 2500; ++i) records.push_back({"v\\" + std::to_string(i) + ".htm", "d"});
  // 2500 records at width 260, enough to span several of the pieces in which the header is read.
  ASSERT_TRUE(WriteStore(dir_.path(), records, 0, 260));
  ASSERT_TRUE(OpenStore());
  // Records a few apart share a read, those further apart (more than 8 KiB
  // of records, 30 of these) are read apart.
  const std::vector<uint32_t> wanted = {2499, 0, 1500, 7, 7, 980, 979, 2000, 0, 37, 68, 69};
  std::vector<std::string> names;
  // Names come back in the order asked, repeats included.
  ASSERT_TRUE(store_.GetRecordNames(wanted, names));
  ASSERT_EQ(names.size(), wanted.size());
  for (size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(names[i], records[wanted[i]].first) << i;

  // 2500 is one past the last record: the call fails and leaves names empty.
  EXPECT_FALSE(store_.GetRecordNames({1, 2500}, names));
  EXPECT_TRUE(names.empty());
  // An empty request succeeds.
  EXPECT_TRUE(store_.GetRecordNames({}, names));
}

// Names visited in place come in request order whatever the order asked,
// across the pieces the header is read in (980 records of width 260), with
// repeats; a record outside the store (every record of a closed store) is
// visited with an empty name instead of stopping the visit.
TEST_F(StoreTest, VisitRecordNamesInRequestOrder) {
  std::vector<std::pair<std::string, std::string>> records;
  for (int i = 0; i < 2500; ++i) records.push_back({"v\\" + std::to_string(i) + ".htm", "d"});
  ASSERT_TRUE(WriteStore(dir_.path(), records, 0, 260));
  // Joins the visited names with "|" and checks that the callback runs once per requested
  // position, in order.
  const auto visited = [this](const std::vector<uint32_t>& wanted) {
    std::string out;
    size_t next = 0;
    store_.VisitRecordNames(wanted, [&](size_t i, std::string_view name) {
      EXPECT_EQ(i, next++);
      out += std::string(name) + "|";
    });
    EXPECT_EQ(next, wanted.size());
    return out;
  };
  // Before Open both indexes are visited with empty names.
  EXPECT_EQ(visited({0, 1}), "||");  // closed: no record is in the store
  ASSERT_TRUE(OpenStore());
  // Indexes 979 and 980, 1959 and 1960 straddle the pieces, and 2500 and UINT32_MAX give empty
  // names without stopping the visit.
  const struct Case {
    std::vector<uint32_t> wanted;
    std::string names;
  } cases[] = {
      {{}, ""},
      {{0, 979, 980, 1959, 1960, 2499},
       "v\\0.htm|v\\979.htm|v\\980.htm|v\\1959.htm|v\\1960.htm|v\\2499.htm|"},
      {{2499, 0, 1500, 7, 7, 0}, "v\\2499.htm|v\\0.htm|v\\1500.htm|v\\7.htm|v\\7.htm|v\\0.htm|"},
      {{3, 2500, 4, UINT32_MAX}, "v\\3.htm||v\\4.htm||"},
      {{5, 30, 36, 37, 90, 91}, "v\\5.htm|v\\30.htm|v\\36.htm|v\\37.htm|v\\90.htm|v\\91.htm|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    EXPECT_EQ(visited(c.wanted), c.names);
  }
}
