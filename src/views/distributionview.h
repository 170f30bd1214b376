// The 分布 window: the distribution of the current results over the catalog
// (distribution.h) as a bar chart of one level (分類, 書名 or 巻) and a table
// of every branch with hits. A click on a bar (or a double click on a table
// row) asks the left form to narrow the results to that branch; "全体に戻る"
// asks it to widen them again. The chart saves as PNG or SVG, the table as
// TSV or CSV. Thin: the rows, their order and the file texts come from
// distribution.h.
#pragma once

#include <vector>

#include <QDialog>
#include <QWidget>

#include "views/distribution.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The bars, drawn with QPainter: one row per branch, its name at the left,
// the bar scaled to the largest value, the value at its end.
class CDistributionChart : public QWidget {
  Q_OBJECT

 public:
  explicit CDistributionChart(QWidget* parent = nullptr);
  void SetRows(std::vector<DistributionRow> rows, DistributionMeasure measure);
  const std::vector<DistributionRow>& Rows() const { return rows_; }
  // The bar (row position) at a point of the widget, or -1.
  int BarAt(const QPoint& point) const;
  QSize sizeHint() const override;

 signals:
  void barClicked(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  static constexpr int kRowHeight = 24;
  static constexpr int kTop = 6;
  int NameWidth() const;
  std::vector<DistributionRow> rows_;
  DistributionMeasure measure_ = DistributionMeasure::places;
};

class CDistributionWindow : public QDialog {
  Q_OBJECT

 public:
  explicit CDistributionWindow(QWidget* parent = nullptr);
  // Every row with hits (all levels) and the search it shows.
  void SetRows(std::vector<DistributionRow> rows, const QString& title, bool narrowed);
  CDistributionChart* Chart() const { return chart_; }
  QTableWidget* Table() const { return table_; }
  QComboBox* LevelBox() const { return level_; }
  // Writes the chart (".svg": SVG, else PNG) or the table (".csv": CSV, else
  // TSV); an empty string on success, else why it failed.
  QString SaveChart(const QString& path);
  QString SaveTable(const QString& path);

 signals:
  void branchChosen(const ContentsNodeTag* node);
  void widenRequested();

 private:
  void ShowLevel();
  std::vector<DistributionRow> rows_;
  QString title_;
  QComboBox* level_ = nullptr;
  QComboBox* measure_ = nullptr;
  CDistributionChart* chart_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* caption_ = nullptr;
  QPushButton* widen_ = nullptr;
};
