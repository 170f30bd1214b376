/*
 * Builds the search documents in record order, each named "vol\NNNN.htm" with its record index as
 * the number, its runs chosen by the index band it falls in.
 */
#include "support/searchcollection.h"

#include <cstdio>

std::vector<FixtureDocument> SearchDocuments(bool withBirds) {
  std::vector<FixtureDocument> documents;
  // Only with birds does the loop reach the last branch, record 261.
  const int count = withBirds ? 262 : 261;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "vol\\%04d.htm", i);
    std::vector<IndexedRun> runs;
    if (i < 100) {
      runs = {MainRun(u"漢文典籍")};
    } else if (i < 250) {
      runs = {MainRun(u"漢文")};
    } else if (i < 255) {
      runs = {MainRun(u"本字")};
    } else if (i < 260) {
      runs = {MainRun(u"本字"), NoteRun(u"注字")};
    } else if (i == 260) {
      runs = {MainRun(u"乾坤")};
    } else {
      runs = {MainRun(u"鳥飛鳥鳴鳥")};
    }
    documents.emplace_back(name, runs);
  }
  return documents;
}
