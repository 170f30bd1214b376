/*
 * Turns one result entry into a row of the sortable list: the four column texts, the context line
 * or an empty cell, the recordIndex as row data, a group for library entries and the highlighted
 * span of the hit.
 */
#include "views/resultrows.h"

#include "controls/sortlistctrl.h"
#include "views/resultlist.h"
#include "views/searchlogic.h"

void AddResultRow(CSortListCtrl& list, const SearchNodeTag& entry,
                  const std::optional<HitContext>& context) {
  const auto texts = ResultRowTexts(entry);
  QStringList row;
  for (const auto& text : texts) row << QString::fromStdU16String(text);
  row << (context ? QString::fromStdU16String(ContextLine(*context)) : QString());
  list.AddRow(row, entry.recordIndex);
  // Member 0 marks a plain collection, so only library entries are grouped.
  if (entry.member != 0) list.SetItemGroup(list.RowCount() - 1, entry.member);
  if (context) {
    // ContextLine sets the hit in brackets right after the text before it.
    list.SetHitSpan(list.RowCount() - 1, static_cast<int>(context->before.size()),
                    static_cast<int>(context->hit.size()) + 2);
  }
}
