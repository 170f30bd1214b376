// File names between UTF-8 text and paths: on Windows a path made from a
// narrow string is converted with the C runtime's code page, not as UTF-8.
#include "file/utf8path.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "store/filelist.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

TEST(Utf8Path, TextSurvivesTheRoundTrip) {
  for (const std::string text :
       {"Index-fl.h", "C:\\collection\\Index-fl.h",
        "\xE7\x9B\xAE\xE9\x8C\xB2 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",  // 目録 テスト
        "\xF0\xA0\x80\x80.txt",  // U+20000, a surrogate pair on Windows
        ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PathToUtf8(PathFromUtf8(text)), text);
  }
}

// A store in a folder whose name is not ASCII opens, and a failure names the
// folder in UTF-8 (on Windows the narrow conversion threw).
TEST(Utf8Path, RegressionStoreInANonAsciiFolder) {
  TempDir dir;
  const std::string name = "\xE7\x9B\xAE\xE9\x8C\xB2";  // 目録
  const std::filesystem::path folder = dir.path() / PathFromUtf8(name);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ASSERT_TRUE(WriteStore(folder, {{"a\\1.htm", "doc"}}));
  CFileList store;
  ASSERT_TRUE(store.Open(folder, kFixtureBase)) << store.LastError();
  std::string document;
  ASSERT_TRUE(store.ReadDocument(0, document));
  EXPECT_EQ(document, "doc");

  CFileList missing;
  EXPECT_FALSE(missing.Open(folder / PathFromUtf8(name), kFixtureBase));
  EXPECT_NE(missing.LastError().find(name), std::string::npos) << missing.LastError();
}

}  // namespace
