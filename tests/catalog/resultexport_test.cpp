// The result export: header lines, columns, CSV quoting and TSV cleaning.
#include "views/resultexport.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultExport, CsvAndTsv) {
  // Of the three numbers, the export prints the second as page and the third as hits; the first, 3
  // or 4, does not appear.
  SearchNodeTag plain{u"經部", u"論語", u"學而第一", 3, 2, 1, {}};
  SearchNodeTag awkward{u"a, b", u"say \"hi\"", u"Vol one", 4, 17, 12, {}};
  ExportSearch search;
  search.keyword = u"學 而";
  search.any = true;
  search.variants = true;
  search.target = u"全文";
  search.range = u"經部";
  const std::vector<ExportRow> rows = {{&plain, u"子曰【學】而"}, {&awkward, u"x\ty"}};

  // The any flag is written as mode or. CSV quotes a field holding a comma or a quote and doubles
  // the quote, but leaves the tab as it is. TSV writes those fields unchanged and turns the tab
  // into a space.
  EXPECT_EQ(ExportResults(ExportFormat::csv, search, rows),
            "keyword,學 而,mode,or,variants,on,target,全文,range,經部\n"
            "category,book,volume,page,hits,context\n"
            "經部,論語,學而第一,2,1,子曰【學】而\n"
            "\"a, b\",\"say \"\"hi\"\"\",Vol one,17,12,x\ty\n");
  EXPECT_EQ(ExportResults(ExportFormat::tsv, search, rows),
            "keyword\t學 而\tmode\tor\tvariants\ton\ttarget\t全文\trange\t經部\n"
            "category\tbook\tvolume\tpage\thits\tcontext\n"
            "經部\t論語\t學而第一\t2\t1\t子曰【學】而\n"
            "a, b\tsay \"hi\"\tVol one\t17\t12\tx y\n");
}

TEST(ResultExport, LineBreaksInFields) {
  SearchNodeTag entry{u"a\nb", u"c\rd", u"", 0, 0, 0, {}};
  // CSV quotes fields holding CR or LF, while TSV turns each of them into a space.
  EXPECT_EQ(ExportRowLine(ExportFormat::csv, {&entry, u""}), "\"a\nb\",\"c\rd\",,0,0,\n");
  EXPECT_EQ(ExportRowLine(ExportFormat::tsv, {&entry, u""}), "a b\tc d\t\t0\t0\t\n");
}

}  // namespace
