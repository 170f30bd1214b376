// A library of collections: the library file's grammar, opening every member
// (and a plain collection as a library of one), the failures that name their
// member, and one search over the members in library order.
#include "collection/library.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collection/catalog.h"
#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "views/librarysearch.h"

namespace fs = std::filesystem;

namespace {

// A member: one category, one book, one volume of the pages given; groups
// are the member's own variant table.
void BuildMember(const fs::path& folder, const std::u16string& category,
                 const std::vector<std::u16string>& pages,
                 const std::vector<VariantGroup>& groups = {}) {
  fs::create_directories(folder);
  std::vector<FixtureDocument> documents;
  for (size_t i = 0; i < pages.size(); ++i) {
    // Page i becomes one document named from its 1-based number, so a two-page member gets
    // v\0001.htm and v\0002.htm, each holding one main run of that page's text.
    documents.emplace_back("v\\000" + std::to_string(i + 1) + ".htm",
                           std::vector<IndexedRun>{MainRun(pages[i])});
  }
  // An ASSERT in a void helper returns from BuildMember only, so the calling test keeps running
  // after a failure here.
  ASSERT_TRUE(BuildCollection(folder, documents, groups));
  const int n = static_cast<int>(pages.size());
  std::string error;
  // Each record is name, level, first record, count and first page. Category and book cover all n
  // pages, 卷一 holds page 1 alone and 卷二 holds the rest from page 2. With n = 2, record index 1
  // lies in 卷二 at page 2, as the search test expects.
  ASSERT_TRUE(WriteCatalogFile(folder / kCatalogFileName,
                               {{category, 1, 1, n, 1},
                                {category + u"書", 2, 1, n, 1},
                                {u"卷一", 3, 1, 1, 1},
                                {u"卷二", 3, 2, n - 1, 2}},
                               error))
      << error;
}

// Two members: 經 has no variant table, 史 groups 學 with 学.
//   jing 0 學而時習之   1 不亦說乎學學
//   shi  0 学而         1 學問
void BuildTwoMembers(const fs::path& folder) {
  // Only 史 gets a variant table, so a variant search for 學 also matches 学 there but not in 經.
  BuildMember(folder / "jing", u"經", {u"學而時習之", u"不亦說乎學學"});
  BuildMember(folder / "shi", u"史", {u"学而", u"學問"}, {{U'學', U'学'}});
  // A header line, then one FOLDER, tab, NAME line per member; this order is the library order the
  // searches report in.
  WriteAll(folder / kLibraryFileName, "morvane-library 1\njing\t經部\nshi\t史部\n");
}

// Each entry is written as member/recordIndex:hits plus a space, so every expected string ends in
// a space.
std::string Entries(const LibrarySearchResult& result) {
  std::string text;
  for (const SearchNodeTag& entry : result.entries) {
    text += std::to_string(entry.member) + "/" + std::to_string(entry.recordIndex) + ":" +
            std::to_string(entry.hits) + " ";
  }
  return text;
}

LibrarySearchResult Search(Library& library, std::u16string keyword, bool variants,
                           LibraryRange range = {}) {
  LibrarySearchRequest request;
  request.keyword = std::move(keyword);
  request.variants = variants;
  request.range = range;
  return SearchLibrary(library, request);
}

}  // namespace

TEST(LibraryFile, ReadsMembersAndRefusesWhatCouldLeaveTheFolder) {
  struct Case {
    const char* text;
    bool reads;
    int line;  // of the damage
    const char* detail;
  };
  // Each case gives the text, whether it parses, the line the error names and a piece of its
  // detail. CRLF endings and a header with no members parse. A missing final newline, a blank
  // line, a bad header or version, a line without a tab, an empty name, a control character and a
  // repeated folder are refused. So is any folder that is empty, a dot or dot-dot, or holds a
  // slash, backslash or drive colon.
  const Case cases[] = {
      {"morvane-library 1\na\tA\nb\tB 部\n", true, 0, ""},
      {"morvane-library 1\r\na\tA\r\n", true, 0, ""},
      {"morvane-library 1\n", true, 0, ""},
      {"", false, 1, "empty"},
      {"morvane-library 1\na\tA", false, 2, "cut short"},
      {"morvane-libary 1\n", false, 1, "not a library file"},
      {"morvane-library x\n", false, 1, "not a library file"},
      {"morvane-library 1\na A\n", false, 2, "FOLDER, a tab, NAME"},
      {"morvane-library 1\na\tA\n..\tup\n", false, 3, "no member folder name"},
      {"morvane-library 1\n.\there\n", false, 2, "no member folder name"},
      {"morvane-library 1\na/b\tA\n", false, 2, "no member folder name"},
      {"morvane-library 1\n/etc\tA\n", false, 2, "no member folder name"},
      {"morvane-library 1\n..\\x\tA\n", false, 2, "no member folder name"},
      {"morvane-library 1\nC:x\tA\n", false, 2, "no member folder name"},
      {"morvane-library 1\n\tA\n", false, 2, "no member folder name"},
      {"morvane-library 1\na\t\n", false, 2, "name is empty"},
      {"morvane-library 1\na\tA\x01\n", false, 2, "control character"},
      {"morvane-library 1\na\tA\n\n", false, 3, "FOLDER, a tab, NAME"},
      {"morvane-library 1\na\tA\na\tB\n", false, 3, "listed twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<LibraryMember> members;
    LibraryError error;
    EXPECT_EQ(ParseLibraryText(c.text, members, error), c.reads);
    if (c.reads) continue;
    // A refused text leaves no members behind, even when earlier lines were good, as in the
    // "listed twice" case.
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(error.failure, LibraryFailure::damagedFile);
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.detail.find(c.detail), std::string::npos) << error.detail;
  }

  std::vector<LibraryMember> members;
  LibraryError error;
  ASSERT_TRUE(ParseLibraryText("morvane-library 1\na\tA\nb\tB 部\n", members, error));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].folder, "b");
  EXPECT_EQ(members[1].name, "B 部");
  // What the builder writes reads back as it was.
  std::vector<LibraryMember> again;
  ASSERT_TRUE(ParseLibraryText(LibraryText(members), again, error));
  EXPECT_EQ(again.size(), 2u);
  EXPECT_EQ(LibraryText(again), LibraryText(members));
}

TEST(LibraryFile, ANewerVersionIsRefusedNamingBothNumbers) {
  TempDir dir;
  BuildTwoMembers(dir.path());
  // This overwrites the file BuildTwoMembers wrote, so the version 2 header is the only fault;
  // both member folders still exist.
  WriteAll(dir.path() / kLibraryFileName, "morvane-library 2\njing\t經部\n");
  Library library;
  EXPECT_FALSE(library.Open(dir.path()));
  EXPECT_EQ(library.Error().failure, LibraryFailure::newerFormat);
  const std::string message = DescribeLibraryError(dir.path(), library.Error());
  EXPECT_NE(message.find("format 2"), std::string::npos) << message;
  EXPECT_NE(message.find("format 1 and older"), std::string::npos) << message;
}

TEST(Library, OpensEveryMemberInLibraryOrder) {
  TempDir dir;
  BuildTwoMembers(dir.path());
  Library library;
  ASSERT_TRUE(library.Open(dir.path())) << DescribeLibraryError(dir.path(), library.Error());
  EXPECT_FALSE(library.IsPlainCollection());
  ASSERT_EQ(library.MemberCount(), 2u);
  EXPECT_EQ(library.Member(0).name, "經部");
  EXPECT_EQ(library.Member(1).folder, "shi");
  EXPECT_EQ(library.MemberCollection(1).Catalog().Root().children[0]->name, u"史");
  // FindMember looks up by folder: the folder shi gives index 1, and the display name 史部 gives
  // nothing.
  EXPECT_EQ(library.FindMember("shi"), 1u);
  EXPECT_EQ(library.FindMember("史部"), std::nullopt);

  ASSERT_TRUE(library.OpenSet(indexKindNotes));
  EXPECT_EQ(library.MemberCollection(0).SetKind(), indexKindNotes);
  // Close also empties the member list, so MemberCount drops to 0.
  library.Close();
  EXPECT_FALSE(library.IsOpen());
  EXPECT_EQ(library.MemberCount(), 0u);
}

TEST(Library, OpensAPlainCollectionAsOneMember) {
  TempDir dir;
  BuildMember(dir.path() / "lunyu", u"經", {u"學而", u"時習"});
  Library library;
  ASSERT_TRUE(library.Open(dir.path() / "lunyu"));
  EXPECT_TRUE(library.IsPlainCollection());
  ASSERT_EQ(library.MemberCount(), 1u);
  // A plain collection is its own single member, with an empty folder and its folder's last name
  // as display name.
  EXPECT_EQ(library.Member(0).folder, "");
  EXPECT_EQ(library.Member(0).name, "lunyu");
  // Only page 0 (學而) holds 學; 時習 gives no entry.
  const LibrarySearchResult result = Search(library, u"學", false);
  EXPECT_EQ(Entries(result), "0/0:1 ");

  // A plain folder's failure is told as the collection's own.
  EXPECT_FALSE(library.Open(dir.path() / "none"));
  EXPECT_EQ(library.Error().failure, LibraryFailure::memberFailed);
  EXPECT_EQ(DescribeLibraryError(dir.path() / "none", library.Error()),
            DescribeCollectionError(dir.path() / "none", library.Error().collection));
}

TEST(Library, FailuresNameTheMember) {
  TempDir dir;
  BuildTwoMembers(dir.path());
  Library library;

  // With the folder renamed away, the library file still lists shi. Open fails as missingMember
  // naming that folder and leaves the library closed.
  fs::rename(dir.path() / "shi", dir.path() / "gone");
  EXPECT_FALSE(library.Open(dir.path()));
  EXPECT_FALSE(library.IsOpen());
  EXPECT_EQ(library.Error().failure, LibraryFailure::missingMember);
  EXPECT_EQ(library.Error().member, "shi");
  std::string message = DescribeLibraryError(dir.path(), library.Error());
  EXPECT_NE(message.find("\"shi\" is missing"), std::string::npos) << message;

  // Restored but without its catalog file, shi exists yet does not open. The failure carries the
  // collection's missingCatalog, and the message gives the catalog path.
  fs::rename(dir.path() / "gone", dir.path() / "shi");
  fs::remove(dir.path() / "shi" / kCatalogFileName);
  EXPECT_FALSE(library.Open(dir.path()));
  EXPECT_EQ(library.Error().failure, LibraryFailure::memberFailed);
  EXPECT_EQ(library.Error().collection.failure, CollectionFailure::missingCatalog);
  message = DescribeLibraryError(dir.path(), library.Error());
  EXPECT_NE(message.find("\"shi\" does not open"), std::string::npos) << message;
  EXPECT_NE(message.find((dir.path() / "shi" / kCatalogFileName).string()), std::string::npos)
      << message;

  WriteAll(dir.path() / kLibraryFileName, "morvane-library 1\njing\t經部\n../jing\tup\n");
  EXPECT_FALSE(library.Open(dir.path()));
  EXPECT_EQ(library.Error().failure, LibraryFailure::damagedFile);
  message = DescribeLibraryError(dir.path(), library.Error());
  EXPECT_NE(message.find(std::string(kLibraryFileName) + ":3: "), std::string::npos) << message;

  // A header with no members parses, as in the cases above, but Open refuses it with a "no member"
  // detail.
  WriteAll(dir.path() / kLibraryFileName, "morvane-library 1\n");
  EXPECT_FALSE(library.Open(dir.path()));
  EXPECT_NE(library.Error().detail.find("no member"), std::string::npos);
}

TEST(LibrarySearch, ResultsComeInLibraryOrderWithEachMembersOwnVariants) {
  TempDir dir;
  BuildTwoMembers(dir.path());
  Library library;
  ASSERT_TRUE(library.Open(dir.path()));

  // 經 has no variant table: 學 finds only 學 there; 史 finds 学 too.
  LibrarySearchResult result = Search(library, u"學", true);
  EXPECT_EQ(result.failure, LibrarySearchFailure::none);
  // 經 page 0 gives one hit, 經 page 1 gives two (學學), 史 page 0 gives one through 学 and 史 page 1
  // gives one. Pages counts the 4 entries, and places sums their hits: 1 + 2 + 1 + 1 = 5.
  EXPECT_EQ(Entries(result), "0/0:1 0/1:2 1/0:1 1/1:1 ");
  EXPECT_EQ(result.pages, 4u);
  EXPECT_EQ(result.places, 5u);
  EXPECT_EQ(result.entries[2].category, u"史");
  EXPECT_EQ(result.entries[3].volumeName, u"卷二");
  EXPECT_EQ(result.entries[3].pageNumber, 2);

  // Spellings are taken only from members whose table holds the group. So 學 is found in one
  // document of 史, although 經 also has it, and 学 has one hit.
  const SpellingReport spellings = LibrarySpellings(library, result);
  ASSERT_EQ(spellings.spellings.size(), 2u);
  EXPECT_EQ(spellings.spellings[0].text, u"學");
  EXPECT_EQ(spellings.spellings[0].documents.size(), 1u);  // only 史 has the group
  EXPECT_EQ(spellings.spellings[1].text, u"学");
  EXPECT_EQ(spellings.spellings[1].hits, 1u);

  // Without variants, 史's 学而 drops out.
  result = Search(library, u"學", false);
  EXPECT_EQ(Entries(result), "0/0:1 0/1:2 1/1:1 ");

  // Counts only, for a summary without the list.
  LibrarySearchRequest request;
  request.keyword = u"學";
  request.listEntries = false;
  // With listEntries off, no entries are built, but pages and places are still summed. These
  // counts, 3 pages and 1 + 2 + 1 = 4 places, match the search without variants.
  result = SearchLibrary(library, request);
  EXPECT_TRUE(result.entries.empty());
  EXPECT_EQ(result.pages, 3u);
  EXPECT_EQ(result.places, 4u);
}

TEST(LibrarySearch, ARangeIsAMemberOrABranchOfOne) {
  TempDir dir;
  BuildTwoMembers(dir.path());
  Library library;
  ASSERT_TRUE(library.Open(dir.path()));
  struct Case {
    LibraryRange range;
    LibrarySearchFailure failure;
    const char* entries;
  };
  // A range is member, record. Member -1 with record 0 covers the whole library, record 0 covers a
  // whole member, and records 3 and 4 are a member's 卷一 and 卷二. Member 2 is past the two members,
  // and -1 with a nonzero record has no member to look in. Records 5, 0x7fffffff and -1 lie
  // outside the four records.
  const Case cases[] = {
      {{-1, 0}, LibrarySearchFailure::none, "0/0:1 0/1:2 1/0:1 1/1:1 "},
      {{1, 0}, LibrarySearchFailure::none, "1/0:1 1/1:1 "},
      {{0, 4}, LibrarySearchFailure::none, "0/1:2 "},  // 卷二 of 經
      {{1, 3}, LibrarySearchFailure::none, "1/0:1 "},  // 卷一 of 史
      {{2, 0}, LibrarySearchFailure::noMember, ""},
      {{-1, 3}, LibrarySearchFailure::noMember, ""},
      {{0, 5}, LibrarySearchFailure::noRecord, ""},
      {{0, 0x7fffffff}, LibrarySearchFailure::noRecord, ""},
      {{1, -1}, LibrarySearchFailure::noRecord, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.range.member) + " " + std::to_string(c.range.record));
    const LibrarySearchResult result = Search(library, u"學", true, c.range);
    // A failed range yields no entries at all.
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(Entries(result), c.entries);
  }
}
