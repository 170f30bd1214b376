// CSortListCtrl: the result list. A report-style list (one row per result,
// full-row single selection that stays visible) whose rows carry a
// recordIndex as item data. A click on the header of column 3 ("頁") sorts
// the rows by the number in that column, ascending every time; the other
// headers do nothing. Sorting keeps the selection and reports no selection
// change.
#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QTreeWidget>

class CSortListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  // The column that sorts.
  static constexpr int kSortColumn = 3;

  explicit CSortListCtrl(QWidget* parent = nullptr);

  // The four result columns, left-aligned: "類別" 45, "書名" 80, "巻" 60,
  // "頁" 60 pixels wide.
  void SetUpResultColumns();

  // Appends a row with four column texts and its item data.
  void AddRow(const std::array<QString, 4>& texts, int32_t itemData);
  void DeleteAllItems() { clear(); }

  int RowCount() const { return topLevelItemCount(); }
  int32_t ItemData(int row) const;
  QString RowText(int row, int column) const;
  // The first selected row, or -1.
  int FirstSelectedRow() const;
  void SelectRow(int row);

  // Sorts the rows by their column-3 numbers (what a header click does).
  void SortByPageNumber();

 signals:
  // A row became selected (not sent for deselection or while sorting).
  void rowSelected(int row);

 private:
  void OnHeaderClicked(int column);
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
};
