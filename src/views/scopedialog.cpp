/*
 * Builds a dialog that repeats the catalog tree with a check box on every node, plus a name field,
 * and reads the ticked boxes back as a SearchScope. The constructor makes the items in record
 * order and files each one in items_ under its record. A record whose parent has no item yet goes
 * to the top level. Scope walks items_ to collect the topmost checked records, and UpdateOk runs
 * Scope again on every edit of the name or a box to enable or disable the save button.
 */
#include "views/scopedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "collection/catalog.h"

CScopeDialog::CScopeDialog(const CCatalog& catalog, const std::vector<int>& checked,
                           QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("範囲を保存"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("scopeName"));
  name_->setPlaceholderText(QStringLiteral("範囲の名前"));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("scopeTree"));
  tree_->setHeaderHidden(true);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("名前："), this));
  layout->addWidget(name_);
  layout->addWidget(new QLabel(QStringLiteral("検索する分類・書・巻（いくつでも）："), this));
  layout->addWidget(tree_, 1);
  layout->addWidget(buttons_);
  resize(360, 460);

  // The same tree as 目録, every item with its own box.
  const int next = catalog.NextRecord();
  // One slot per record below NextRecord. Slot 0 and records without a node stay null, and Item
  // and Scope treat null as no box.
  items_.assign(static_cast<size_t>(next), nullptr);
  for (int i = 1; i < next; ++i) {
    if (catalog.Node(i) == nullptr) continue;  // not part of the tree: no range
    const int parent = catalog.TreeParent(i);
    // A parent of 0 or less, or a parent whose slot is still null, puts the item at the top level
    // of the tree.
    QTreeWidgetItem* parentItem = parent > 0 ? items_[static_cast<size_t>(parent)] : nullptr;
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdU16String(catalog.Records()[static_cast<size_t>(i)].name));
    item->setData(0, Qt::UserRole, i);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    items_[static_cast<size_t>(i)] = item;
  }
  // Records with no item are skipped. Each checked item is scrolled into view in turn, so the view
  // ends on the last one listed.
  for (int record : checked) {
    if (QTreeWidgetItem* item = Item(record)) {
      item->setCheckState(0, Qt::Checked);
      tree_->scrollToItem(item);
    }
  }

  // These are connected after the initial checks, so the setCheckState calls above do not each run
  // UpdateOk. The single call below sets the button once.
  connect(name_, &QLineEdit::textChanged, this, &CScopeDialog::UpdateOk);
  connect(tree_, &QTreeWidget::itemChanged, this, &CScopeDialog::UpdateOk);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateOk();
}

QTreeWidgetItem* CScopeDialog::Item(int record) const {
  // Record 0 never has an item because the loop starts at 1, so it is refused along with negative
  // records and records past the end.
  if (record <= 0 || static_cast<size_t>(record) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(record)];
}

SearchScope CScopeDialog::Scope() const {
  SearchScope scope;
  // The name is trimmed, so a name of spaces alone comes out empty and keeps OK disabled.
  scope.name = name_->text().trimmed().toStdU16String();
  // Walking items_ by index gives catalog record order, not tree order.
  for (size_t i = 1; i < items_.size(); ++i) {
    QTreeWidgetItem* item = items_[i];
    if (item == nullptr || item->checkState(0) != Qt::Checked) continue;
    // Every ancestor is checked. One checked ancestor is enough to leave this record out, so a
    // checked book under a checked category yields only the category's record.
    bool underChecked = false;
    for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
      underChecked = underChecked || up->checkState(0) == Qt::Checked;
    }
    if (!underChecked) scope.records.push_back(static_cast<int>(i));
  }
  return scope;
}

void CScopeDialog::UpdateOk() {
  const SearchScope scope = Scope();
  // The tab and line-break test runs on the trimmed name, so only breaks inside the name matter.
  const bool nameFits = !scope.name.empty() &&
                        scope.name.find_first_of(u"\t\r\n") == std::u16string::npos;
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(nameFits && !scope.records.empty());
}
