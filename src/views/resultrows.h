// The rows of the result list: a result entry becomes one row of the
// sortable list, with its recordIndex as item data.
#pragma once

class CSortListCtrl;
struct SearchNodeTag;

// Appends the row of a result entry: category, book, volume, page ("%d").
void AddResultRow(CSortListCtrl& list, const SearchNodeTag& entry);
