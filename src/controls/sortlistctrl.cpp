/*
 * A single-selection result list of flat rows on QTreeWidget, whose items compare by column: by
 * number in the page column, by the text from the hit onward in the context column, and by plain
 * text elsewhere. Header clicks sort in place or, with sortsWholeSet_ on, only emit sortRequested.
 * sortedColumn_ and sortedOrder_ record the last order so that a second click reverses it.
 * FitColumns spreads the viewport width over the columns on every resize.
 */
#include "controls/sortlistctrl.h"

#include <algorithm>
#include <vector>

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "controls/contextdelegate.h"

namespace {

constexpr int kItemDataRole = Qt::UserRole;
// Both roles stay clear of kHitSpanRole (UserRole + 1), which the context column uses.
constexpr int kItemGroupRole = Qt::UserRole + 7;

// The number a cell text starts with, read like the page box: leading
// white space and one sign accepted, reading stops at the first non-digit,
// 0 without digits.
long long LeadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Digits past 2^40 are still read but no longer added, so long numbers stop growing instead of
    // overflowing; " -12ab" gives -12.
    if (value < (1LL << 40)) value = value * 10 + (text[i].unicode() - u'0');
  }
  return negative ? -value : value;
}

// A row that orders by the cell of the list's sort column: by number in the
// page column, by text elsewhere. Equal cells are not "less": the model's
// sort is stable, so they keep the order they had.
class CSortListItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : CSortListCtrl::kSortColumn;
    if (column == CSortListCtrl::kSortColumn) {
      return LeadingNumber(text(column)) < LeadingNumber(other.text(column));
    }
    if (column == CSortListCtrl::kContextColumn) {
      const auto* item = dynamic_cast<const CSortListItem*>(&other);
      // Context cells compare from the hit onward, so rows group by the hit and what follows it;
      // an item of another type falls back to its whole text.
      return item ? FromHit() < item->FromHit() : text(column) < other.text(column);
    }
    return text(column) < other.text(column);
  }

 private:
  // The context text from its hit on (all of it without a hit).
  QString FromHit() const {
    const QVariant span = data(CSortListCtrl::kContextColumn, kHitSpanRole);
    const QString context = text(CSortListCtrl::kContextColumn);
    // The span's x is the hit's start in UTF-16 units, the same units QString::mid counts.
    return span.isValid() ? context.mid(span.toPoint().x()) : context;
  }
};

}  // namespace

CSortListCtrl::CSortListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  // With sorting off, added rows keep insertion order; reordering happens only through SortBy,
  // which calls sortItems directly.
  setSortingEnabled(false);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  connect(header(), &QHeaderView::sectionClicked, this, &CSortListCtrl::OnHeaderClicked);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CSortListCtrl::OnSelectionChanged);
}

void CSortListCtrl::SetUpResultColumns() {
  static const char16_t* const kTitles[] = {u"類別", u"書名", u"巻", u"頁", u"文脈"};
  static const int kWidths[] = {45, 80, 60, 60, 200};
  constexpr int kColumns = 5;
  setColumnCount(kColumns);
  QStringList titles;
  for (const char16_t* title : kTitles) titles << QString::fromUtf16(title);
  setHeaderLabels(titles);
  setItemDelegateForColumn(kContextColumn, new CContextDelegate(this));
  for (int column = 0; column < kColumns; ++column) {
    header()->resizeSection(column, kWidths[column]);
    headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

void CSortListCtrl::DeleteAllItems() {
  clear();
  // Clearing forgets the sort, so the next click on any column sorts ascending.
  sortedColumn_ = -1;
  sortedOrder_ = Qt::AscendingOrder;
  header()->setSortIndicatorShown(false);
}

void CSortListCtrl::AddRow(const QStringList& texts, int32_t itemData) {
  auto* item = new CSortListItem;
  const int columns = std::min(static_cast<int>(texts.size()), columnCount());
  for (int column = 0; column < columns; ++column) {
    item->setText(column, texts[column]);
    // The whole text, however narrow the column.
    if (!texts[column].isEmpty()) item->setToolTip(column, texts[column]);
    item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Item data lives in column 0 alone, whichever column sorted the rows.
  item->setData(0, kItemDataRole, itemData);
  addTopLevelItem(item);
}

void CSortListCtrl::SetHitSpan(int row, int start, int length) {
  QTreeWidgetItem* item = topLevelItem(row);
  // A missing row, a negative start or an empty length leaves any earlier span as it was.
  if (item == nullptr || start < 0 || length <= 0) return;
  item->setData(kContextColumn, kHitSpanRole, QPoint(start, length));
}

int32_t CSortListCtrl::ItemData(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  // Rows count in current display order, so a row number points to another item after a sort; an
  // out-of-range row gives 0.
  return item ? item->data(0, kItemDataRole).toInt() : 0;
}

void CSortListCtrl::SetItemGroup(int row, int group) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setData(0, kItemGroupRole, group);
}

int CSortListCtrl::ItemGroup(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kItemGroupRole).toInt() : 0;
}

QString CSortListCtrl::RowText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

int CSortListCtrl::FirstSelectedRow() const {
  for (int row = 0; row < topLevelItemCount(); ++row) {
    if (topLevelItem(row)->isSelected()) return row;
  }
  return -1;
}

void CSortListCtrl::SelectRow(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return;
  setCurrentItem(item);
  // Changing the selection goes through the selection model, so rowSelected follows as it would
  // for a click, unless the row was already selected.
  item->setSelected(true);
}

void CSortListCtrl::SortByPageNumber() { SortBy(kSortColumn, Qt::AscendingOrder); }

// Example: after sorting column 3 ascending, clicking 3 gives descending, clicking 3 again gives
// ascending, and clicking 1 gives ascending.
void CSortListCtrl::OnHeaderClicked(int column) {
  // A click sorts by the column; the next click on the same column reverses.
  const Qt::SortOrder order = column == sortedColumn_ && sortedOrder_ == Qt::AscendingOrder
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  // In whole-set mode nothing is reordered or marked here; the indicator and sortedColumn_ change
  // only through ShowSortIndicator.
  if (sortsWholeSet_) {
    emit sortRequested(column, order);
    return;
  }
  SortBy(column, order);
}

void CSortListCtrl::ShowSortIndicator(int column, Qt::SortOrder order) {
  sortedColumn_ = column;
  sortedOrder_ = order;
  // A negative column hides the indicator and stores -1, so the next click sorts ascending.
  header()->setSortIndicatorShown(column >= 0);
  if (column >= 0) header()->setSortIndicator(column, order);
}

void CSortListCtrl::SortBy(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  // The model sort is stable and moves the selection with its rows without
  // reporting a change.
  sortItems(column, order);
  sortedColumn_ = column;
  sortedOrder_ = order;
  header()->setSortIndicator(column, order);
  header()->setSortIndicatorShown(true);
}

void CSortListCtrl::FitColumns() {
  const int columns = columnCount();
  const int available = viewport()->width();
  // An empty list keeps its current widths, so the columns are not shrunk to fit the headers
  // alone.
  if (columns == 0 || available <= 0 || topLevelItemCount() == 0) return;
  const QFontMetrics metrics(font());
  const QFontMetrics headerMetrics(header()->font());
  constexpr int kPadding = 14;
  constexpr int kNarrowest = 36;
  std::vector<int> wanted(static_cast<size_t>(columns));
  for (int column = 0; column < columns; ++column) {
    int width = headerMetrics.horizontalAdvance(headerItem()->text(column));
    for (int row = 0; row < topLevelItemCount(); ++row) {
      width = std::max(width, metrics.horizontalAdvance(topLevelItem(row)->text(column)));
    }
    // Each wanted width is the wider of header and cells, each measured in its own font, plus 14
    // px padding.
    wanted[static_cast<size_t>(column)] = width + kPadding;
  }
  int total = 0;
  for (int width : wanted) total += width;
  std::vector<int> widths = wanted;
  // Example: wanted widths 50, 90, 40, 60, 210 add up to 450 in a 600 px viewport; the book
  // column, index 1, gets the 150 spare and becomes 240.
  if (total <= available) {
    // Room to spare goes to the book column, the one most often cut.
    widths[std::min(1, columns - 1)] += available - total;
  } else {
    // The category and page columns keep their widths (within a quarter of
    // the pane each); the name columns share the rest by what they need.
    int fixed = 0;
    int flexible = 0;
    for (int column = 0; column < columns; ++column) {
      auto& width = widths[static_cast<size_t>(column)];
      if (column == 0 || column == kSortColumn) {
        width = std::min(width, available / 4);
        fixed += width;
      } else {
        flexible += width;
      }
    }
    // Example: in 400 px, columns 0 and the page column keep at most 100 each; if they are 50 and
    // 60, rest is 290, and a flexible column wanting 300 of 690 gets 300 * 290 / 690 = 126.
    const int rest = std::max(available - fixed, 0);
    for (int column = 0; column < columns; ++column) {
      if (column == 0 || column == kSortColumn) continue;
      auto& width = widths[static_cast<size_t>(column)];
      // The long long product avoids int overflow; the 36 px floor means the widths can add up to
      // more than the pane.
      width = std::max(kNarrowest, flexible > 0 ? static_cast<int>(static_cast<long long>(width) *
                                                                   rest / flexible)
                                                : kNarrowest);
    }
  }
  for (int column = 0; column < columns; ++column) {
    header()->resizeSection(column, widths[static_cast<size_t>(column)]);
  }
}

void CSortListCtrl::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  // Widths are refitted on every resize, so widths the user sets last only until the next one.
  FitColumns();
}

void CSortListCtrl::OnSelectionChanged(const QItemSelection& selected, const QItemSelection&) {
  // A deselection alone emits nothing; the row reported is the first selected row, found by
  // scanning.
  if (selected.isEmpty()) return;
  const int row = FirstSelectedRow();
  if (row >= 0) emit rowSelected(row);
}
