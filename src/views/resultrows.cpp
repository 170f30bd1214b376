#include "views/resultrows.h"

#include "controls/sortlistctrl.h"
#include "views/resultlist.h"
#include "views/searchlogic.h"

void AddResultRow(CSortListCtrl& list, const SearchNodeTag& entry) {
  const auto texts = ResultRowTexts(entry);
  list.AddRow({QString::fromStdU16String(texts[0]), QString::fromStdU16String(texts[1]),
               QString::fromStdU16String(texts[2]), QString::fromStdU16String(texts[3])},
              entry.recordIndex);
}
