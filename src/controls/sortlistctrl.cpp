#include "controls/sortlistctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>


namespace {

constexpr int kItemDataRole = Qt::UserRole;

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
    if (value < (1LL << 40)) value = value * 10 + (text[i].unicode() - u'0');
  }
  return negative ? -value : value;
}

// A row that orders by the number in the sort column.
class CSortListItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    return LeadingNumber(text(CSortListCtrl::kSortColumn)) <
           LeadingNumber(other.text(CSortListCtrl::kSortColumn));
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
  static const char16_t* const kTitles[] = {u"類別", u"書名", u"巻", u"頁"};
  static const int kWidths[] = {45, 80, 60, 60};
  setColumnCount(4);
  QStringList titles;
  for (const char16_t* title : kTitles) titles << QString::fromUtf16(title);
  setHeaderLabels(titles);
  for (int column = 0; column < 4; ++column) {
    header()->resizeSection(column, kWidths[column]);
    headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

void CSortListCtrl::AddRow(const std::array<QString, 4>& texts, int32_t itemData) {
  auto* item = new CSortListItem;
  for (int column = 0; column < 4; ++column) {
    item->setText(column, texts[static_cast<size_t>(column)]);
    item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
  }
  item->setData(0, kItemDataRole, itemData);
  addTopLevelItem(item);
}

int32_t CSortListCtrl::ItemData(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kItemDataRole).toInt() : 0;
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
  item->setSelected(true);
}

void CSortListCtrl::SortByPageNumber() {
  // The model sort is stable and moves the selection with its rows without
  // reporting a change.
  sortItems(kSortColumn, Qt::AscendingOrder);
}

void CSortListCtrl::OnHeaderClicked(int column) {
  if (column == kSortColumn) SortByPageNumber();
}

void CSortListCtrl::OnSelectionChanged(const QItemSelection& selected, const QItemSelection&) {
  if (selected.isEmpty()) return;
  const int row = FirstSelectedRow();
  if (row >= 0) emit rowSelected(row);
}
