// The pages' own labels: the label file read back, and the labels in the
// citation, the result row and the export in place of the page number.
#include "collection/pagelabels.h"

#include <gtest/gtest.h>

#include "collection/catalog.h"
#include "views/navigation.h"
#include "views/resultexport.h"
#include "views/searchlogic.h"

namespace {

// Labels are kept only when the first line is the version 1 header. A last line without its
// newline, a label that is not UTF-8 and one ending in CR are each read as empty. Any index past
// the file, or a negative one, also has an empty label.
TEST(PageLabels, FileReadBack) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::u16string> labels;  // of recordIndex 0, 1, 2, 3
  };
  const std::vector<Case> cases = {
      {"as written", PageLabelFileText({"1a", "", "1b"}), {u"1a", u"", u"1b", u""}},
      {"no first line", "1a\n1b\n", {u"", u"", u"", u""}},
      {"a later version", "pagelabels 2\n1a\n", {u"", u"", u"", u""}},
      {"last line without its end", "pagelabels 1\n1a\n1b", {u"1a", u"", u"", u""}},
      {"a label that is not UTF-8, one with CR", "pagelabels 1\n\xff\n2a\r\n3a\n",
       {u"", u"", u"3a", u""}},
      {"empty", "", {u"", u"", u"", u""}},
  };
  for (const Case& c : cases) {
    CPageLabels labels;
    labels.LoadBytes(c.bytes);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(labels.Of(i), c.labels[i]) << c.what << " " << i;
    EXPECT_EQ(labels.Of(-1), u"") << c.what;
  }
}

TEST(PageLabels, NameThePageWhereItsNumberStoodBefore) {
  CCatalog catalog;
  catalog.LoadRecords({{u"經部", 1, 1, 3, 1}, {u"論語", 2, 1, 3, 1}, {u"卷一", 3, 1, 3, 1}});
  // Without labels, the citation names the page by number, with record 1 as 第2頁.
  EXPECT_EQ(Citation(catalog, 1), u"《論語》卷一 第2頁");
  CPageLabels labels;
  labels.LoadBytes(PageLabelFileText({"1a", "1b"}));
  catalog.SetPageLabels(std::move(labels));
  EXPECT_EQ(Citation(catalog, 1), u"《論語》卷一 1b");
  EXPECT_EQ(Citation(catalog, 2), u"《論語》卷一 第3頁");  // a page without a label

  std::vector<uint32_t> documents = {2, 1};
  std::vector<uint32_t> counts = {1, 4};
  std::vector<SearchNodeTag> results;
  // Results come in collection order, so results[0] is record 1 with its label 1b. results[1] is
  // record 2, whose page column falls back to the number 3. The export puts the label in the page
  // column, followed by the hits, 4.
  BuildResultList(&catalog.Root(), documents, counts, results, &catalog.PageLabels());
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(ResultRowTexts(results[0])[3], u"1b");
  EXPECT_EQ(ResultRowTexts(results[1])[3], u"3");
  EXPECT_EQ(ExportRowLine(ExportFormat::tsv, {&results[0], u"x"}), "經部\t論語\t卷一\t1b\t4\tx\n");
}

}  // namespace
