// The rows of the result list: a result entry becomes one row of the
// sortable list, with its recordIndex as item data and its first hit in
// context in the last column.
#pragma once

#include <optional>

#include "index/context.h"

class CSortListCtrl;
struct SearchNodeTag;

// Appends the row of a result entry: category, book, volume, page ("%d"),
// and the context line of its first hit (empty without one).
void AddResultRow(CSortListCtrl& list, const SearchNodeTag& entry,
                  const std::optional<HitContext>& context);
