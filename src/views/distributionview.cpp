/*
 * Shows a distribution in a dialog: a bar chart of one catalog level above a table of all rows,
 * with controls to pick the level and the measure, to widen back to the result before narrowing,
 * and to save the chart or the table. SetRows fills the table from every row, and ShowLevel then
 * gives the chart only the rows of the chosen level, so chart row numbers and table row numbers
 * index different lists. A click on a bar or a double-click on a table row is turned back into a
 * catalog node and sent out with branchChosen. Saving writes through QSaveFile or QImage, and a
 * failure is shown in a message box.
 */
#include "views/distributionview.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "support/messagebox.h"

namespace {

QString WriteFile(const QString& path, const std::string& bytes) {
  // Written whole or not at all, as the result export.
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open
  // or a short write leaves any existing file as it was. The function returns an empty text on
  // success, else the file's error, or a fixed message when that error is empty.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    return file.errorString().isEmpty() ? QStringLiteral("書き込めません") : file.errorString();
  }
  return QString();
}

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), utf8.size()); }

}  // namespace

CDistributionChart::CDistributionChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("distributionChart"));
  setMouseTracking(true);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void CDistributionChart::SetRows(std::vector<DistributionRow> rows, DistributionMeasure measure) {
  rows_ = std::move(rows);
  measure_ = measure;
  // The minimum height follows the row count, so inside the scroll area many rows scroll instead
  // of being squeezed. updateGeometry tells the layout that the size changed.
  setMinimumHeight(kTop * 2 + kRowHeight * static_cast<int>(rows_.size()));
  updateGeometry();
  update();
}

QSize CDistributionChart::sizeHint() const {
  return QSize(480, kTop * 2 + kRowHeight * static_cast<int>(std::max<size_t>(rows_.size(), 4)));
}

int CDistributionChart::NameWidth() const {
  const QFontMetrics metrics(font());
  // The name column fits the widest name plus a 12-pixel margin, within the cap below.
  int widest = 0;
  for (const DistributionRow& row : rows_) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(row.name)));
  }
  // Names beyond 40% of the width are elided.
  return std::min(widest + 12, width() * 2 / 5);
}

int CDistributionChart::BarAt(const QPoint& point) const {
  if (point.y() < kTop) return -1;
  // Rows are kRowHeight tall from kTop down, the same layout paintEvent draws. The x position is
  // not checked, so a click anywhere across a row hits that row's bar. A point above kTop or below
  // the last row gives -1.
  const int row = (point.y() - kTop) / kRowHeight;
  return row < static_cast<int>(rows_.size()) ? row : -1;
}

void CDistributionChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics(font());
  const int nameWidth = NameWidth();
  // The value column is wide enough for a seven-digit number with two decimals, plus 8 pixels.
  const int valueWidth = metrics.horizontalAdvance(QStringLiteral("0000000.00")) + 8;
  // The bars get the rest of the width, but never less than 10 pixels, even in a narrow window.
  const int barSpace = std::max(10, width() - nameWidth - valueWidth - 8);
  double largest = 0;
  for (const DistributionRow& row : rows_) largest = std::max(largest, MeasureOf(row, measure_));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const DistributionRow& row = rows_[i];
    const int y = kTop + static_cast<int>(i) * kRowHeight;
    const QRect nameRect(4, y, nameWidth - 10, kRowHeight);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(
        nameRect, Qt::AlignRight | Qt::AlignVCenter,
        metrics.elidedText(QString::fromStdU16String(row.name), Qt::ElideRight, nameRect.width()));
    const double value = MeasureOf(row, measure_);
    const int bar = largest > 0 ? static_cast<int>(barSpace * value / largest + 0.5) : 0;
    // The bar is at least one pixel wide, so a zero value still shows where its bar starts.
    painter.fillRect(QRect(nameWidth, y + 4, std::max(bar, 1), kRowHeight - 8),
                     QColor(0x4a, 0x7a, 0xb5));
    painter.drawText(QRect(nameWidth + bar + 4, y, valueWidth, kRowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, Text(MeasureText(row, measure_)));
  }
}

void CDistributionChart::mousePressEvent(QMouseEvent* event) {
  const int row = BarAt(event->position().toPoint());
  if (row >= 0 && event->button() == Qt::LeftButton) emit barClicked(row);
  // The event is passed on to QWidget after the signal, so it is still handled normally.
  QWidget::mousePressEvent(event);
}

CDistributionWindow::CDistributionWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("distributionWindow"));
  setWindowTitle(QStringLiteral("分布"));
  resize(720, 560);

  caption_ = new QLabel(this);
  caption_->setWordWrap(true);
  level_ = new QComboBox(this);
  level_->setObjectName(QStringLiteral("distributionLevel"));
  // The item data, not the item's position, carries the level that ShowLevel reads.
  level_->addItem(QStringLiteral("分類ごと"), 1);
  level_->addItem(QStringLiteral("書名ごと"), 2);
  level_->addItem(QStringLiteral("巻ごと"), 3);
  measure_ = new QComboBox(this);
  measure_->setObjectName(QStringLiteral("distributionMeasure"));
  // The measure items carry DistributionMeasure values as ints, which ShowLevel and SaveChart cast
  // back.
  measure_->addItem(QStringLiteral("箇所数"), static_cast<int>(DistributionMeasure::places));
  measure_->addItem(QStringLiteral("頁数"), static_cast<int>(DistributionMeasure::pages));
  measure_->addItem(QStringLiteral("1万字あたり"), static_cast<int>(DistributionMeasure::rate));
  widen_ = new QPushButton(QStringLiteral("全体に戻る"), this);
  widen_->setObjectName(QStringLiteral("distributionWiden"));
  widen_->setToolTip(QStringLiteral("絞り込む前の結果に戻る (Alt+←)"));
  auto* saveChart = new QPushButton(QStringLiteral("図を保存…"), this);
  auto* saveTable = new QPushButton(QStringLiteral("表を保存…"), this);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);

  chart_ = new CDistributionChart(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(chart_);
  scroll->setWidgetResizable(true);
  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("distributionTable"));
  table_->setColumnCount(6);
  table_->setHorizontalHeaderLabels({QStringLiteral("階層"), QStringLiteral("名前"),
                                     QStringLiteral("頁数"), QStringLiteral("箇所数"),
                                     QStringLiteral("字数"), QStringLiteral("1万字あたり")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(scroll);
  splitter->addWidget(table_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);

  auto* top = new QHBoxLayout;
  top->addWidget(level_);
  top->addWidget(measure_);
  top->addStretch();
  top->addWidget(widen_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(saveChart);
  bottom->addWidget(saveTable);
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption_);
  layout->addLayout(top);
  layout->addWidget(splitter, 1);
  layout->addLayout(bottom);

  // These connections are made only after all widgets exist. Adding the combo items above already
  // changed their current index, and ShowLevel uses chart_, which did not exist yet at that point.
  connect(level_, &QComboBox::currentIndexChanged, this, [this] { ShowLevel(); });
  connect(measure_, &QComboBox::currentIndexChanged, this, [this] { ShowLevel(); });
  // row indexes the chart's rows, which hold only the level shown, so the node is looked up there
  // and not in rows_.
  connect(chart_, &CDistributionChart::barClicked, this, [this](int row) {
    if (row >= 0 && row < static_cast<int>(chart_->Rows().size())) {
      emit branchChosen(chart_->Rows()[static_cast<size_t>(row)].node);
    }
  });
  // Table rows match rows_ one to one, every level included.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(rows_.size())) {
      emit branchChosen(rows_[static_cast<size_t>(row)].node);
    }
  });
  connect(widen_, &QPushButton::clicked, this, &CDistributionWindow::widenRequested);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  connect(saveChart, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("図を保存"), QStringLiteral("分布.png"),
                                     QStringLiteral("PNG 画像 (*.png);;SVG 画像 (*.svg)"));
    if (path.isEmpty()) return;
    const QString error = SaveChart(path);
    if (!error.isEmpty()) ShowMessage(this, QStringLiteral("保存できませんでした: ") + error);
  });
  connect(saveTable, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("表を保存"), QStringLiteral("分布.tsv"),
                                     QStringLiteral("TSV (*.tsv);;CSV (*.csv)"));
    if (path.isEmpty()) return;
    const QString error = SaveTable(path);
    if (!error.isEmpty()) ShowMessage(this, QStringLiteral("保存できませんでした: ") + error);
  });
}

void CDistributionWindow::SetRows(std::vector<DistributionRow> rows, const QString& title,
                                  bool narrowed) {
  // rows_ keeps every level: the table shows them all, and the chart takes its share through
  // ShowLevel.
  rows_ = std::move(rows);
  title_ = title;
  caption_->setText(title);
  widen_->setEnabled(narrowed);
  table_->setRowCount(static_cast<int>(rows_.size()));
  // The array is indexed by level. Slot 0 is unused, and levels outside 1 to 3 get an empty cell.
  static const QString kLevels[] = {QString(), QStringLiteral("分類"), QStringLiteral("書名"),
                                    QStringLiteral("巻")};
  for (size_t i = 0; i < rows_.size(); ++i) {
    const DistributionRow& row = rows_[i];
    const int r = static_cast<int>(i);
    // Books and volumes indented under their category, as in the tree.
    const QString indent(std::max(0, row.level - 1), QChar(0x3000));
    const QString cells[] = {row.level >= 1 && row.level <= 3 ? kLevels[row.level] : QString(),
                             indent + QString::fromStdU16String(row.name),
                             QString::number(row.pages),
                             QString::number(row.places),
                             QString::number(row.characters),
                             Text(FormatRate(row.rate))};
    for (int c = 0; c < 6; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c >= 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, c, item);
    }
  }
  // ShowLevel runs last, so the chart is redrawn with the new rows at the current level and
  // measure.
  table_->resizeColumnsToContents();
  ShowLevel();
}

void CDistributionWindow::ShowLevel() {
  chart_->SetRows(RowsOfLevel(rows_, level_->currentData().toInt()),
                  static_cast<DistributionMeasure>(measure_->currentData().toInt()));
}

QString CDistributionWindow::SaveChart(const QString& path) {
  const auto measure = static_cast<DistributionMeasure>(measure_->currentData().toInt());
  // The format is chosen by the extension, ignoring case. The SVG takes the chart's current rows,
  // so only the level shown is written.
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    return WriteFile(path, DistributionSvg(chart_->Rows(), measure, title_.toStdU16String()));
  }
  // Any other name is written as PNG. The image is at least as large as sizeHint, and any area the
  // chart does not paint stays white.
  QImage image(chart_->size().expandedTo(chart_->sizeHint()), QImage::Format_RGB32);
  image.fill(Qt::white);
  chart_->render(&image);
  if (!image.save(path, "PNG")) return QStringLiteral("画像を書き込めません");
  return QString();
}

QString CDistributionWindow::SaveTable(const QString& path) {
  // Any name not ending in .csv, ignoring case, is written as TSV. Both formats hold every row,
  // whatever level the chart shows.
  const bool csv = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
  return WriteFile(path, csv ? DistributionCsv(rows_) : DistributionTsv(rows_));
}
