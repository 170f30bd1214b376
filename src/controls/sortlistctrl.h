// CSortListCtrl: the result list. A report-style list (one row per result,
// full-row single selection that stays visible) whose rows carry a
// recordIndex as item data. A click on a column's header sorts the rows by
// that column (column 3, "頁", by number; the others by text), a second
// click on it reverses; equal cells keep their order. Sorting keeps the
// selection and reports no selection change. Every cell carries its whole
// text as a tool tip, and the columns fit their texts into the list's width.
// The last column, "文脈", shows a result's first hit in its context: the
// hit stays in view however narrow the column (the text around it is cut
// on both sides), and a click on its header sorts by the hit and what
// follows it, as a concordance does.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>
#include <QTreeWidget>

class CSortListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  // The column that sorts.
  static constexpr int kSortColumn = 3;
  // The context column.
  static constexpr int kContextColumn = 4;

  explicit CSortListCtrl(QWidget* parent = nullptr);

  // The four result columns, left-aligned: "類別" 45, "書名" 80, "巻" 60,
  // "頁" 60 pixels wide; then "文脈".
  void SetUpResultColumns();

  // Appends a row with its column texts and its item data.
  void AddRow(const QStringList& texts, int32_t itemData);
  // Removes every row; the rows come unsorted again.
  void DeleteAllItems();

  // Marks the hit in a row's context text: length code units from start.
  void SetHitSpan(int row, int start, int length);

  int RowCount() const { return topLevelItemCount(); }
  int32_t ItemData(int row) const;
  // A second number a row carries (the library member of a result); 0
  // unless set.
  void SetItemGroup(int row, int group);
  int ItemGroup(int row) const;
  QString RowText(int row, int column) const;
  // The first selected row, or -1.
  int FirstSelectedRow() const;
  void SelectRow(int row);

  // Sorts the rows by their column-3 numbers, ascending.
  void SortByPageNumber();
  // Sorts by a column in an order (what header clicks do).
  void SortBy(int column, Qt::SortOrder order);
  // With whole-set sorting on, a header click does not sort the rows shown:
  // it asks (sortRequested) for the whole result set to be sorted, and the
  // owner refills the rows and shows the order with ShowSortIndicator.
  void SetSortsWholeSet(bool on) { sortsWholeSet_ = on; }
  // Shows column as the sorted one (-1: none) without moving any row.
  void ShowSortIndicator(int column, Qt::SortOrder order);
  // Column widths from the texts of the rows and the list's width: all of
  // every text when there is room, else the name columns share what the
  // category and page columns leave.
  void FitColumns();

 signals:
  // A row became selected (not sent for deselection or while sorting).
  void rowSelected(int row);
  // A header click with whole-set sorting on.
  void sortRequested(int column, Qt::SortOrder order);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnHeaderClicked(int column);
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

  int sortedColumn_ = -1;
  Qt::SortOrder sortedOrder_ = Qt::AscendingOrder;
  bool sortsWholeSet_ = false;
};
