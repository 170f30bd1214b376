#include "views/leftform.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include "collection/manifest.h"
#include "resources/artwork.h"
#include "support/messagebox.h"
#include "support/messages.h"

namespace {

QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

// The outline file "qel.txt" is a by-product that nothing reads: it goes to
// the user's cache folder (not the working folder, which may be anyone's),
// and a failure to write it changes nothing. A symbolic link in its place
// is never followed.
void WriteOutline(const std::string& text) {
  const QString path = CLeftForm::OutlineFilePath();
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return;
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  QFile outline;
  if (!outline.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  outline.write(text.data(), static_cast<qint64>(text.size()));
  outline.close();
}

}  // namespace

QString CLeftForm::OutlineFilePath() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return QString();
  return cache + QStringLiteral("/morvane/") + QString::fromLatin1(kOutlineFileName);
}

CLeftForm::CLeftForm(CReaderState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      dataFolder_(state.GetCollection().IsOpen()
                      ? QString::fromStdU16String(state.GetCollection().Folder().u16string())
                      : QString()),
      pages_(dataFolder_ + "/" + QString::fromLatin1(kBackgroundFileName)) {
  // An index set that does not open later (another search target) is told
  // to the reader.
  for (size_t m = 0; m < std::max<size_t>(state_.GetLibrary().MemberCount(), 1); ++m) {
    state_.CollectionOf(static_cast<int>(m)).Index().SetFailureHook(
        [this](const std::string&) { ShowMessage(this, QString::fromUtf8(kOpenFailureMessage)); });
  }
  state_.SetPageWriter([this](CPageFiles::PageFile which, const std::string& bytes) {
    return pages_.Write(which, bytes) ? pages_.Path(which) : QString();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("tab1010"));
  layout->addWidget(tabs_);

  tree_ = new QTreeWidget;
  tree_->setObjectName(QStringLiteral("tree1009"));
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setIconSize(QSize(20, 20));
  tree_->setRootIsDecorated(false);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CLeftForm::SelectCatalogNode);
  // The tree follows the volume commands.
  connect(&state_, &CReaderState::volumeSelected, this, &CLeftForm::SelectTreeItem);
  connect(&state_, &CReaderState::damageFound, this,
          [this](const QString& message) { ShowMessage(this, message); });
  connect(&state_, &CReaderState::catalogPositionChanged, this, &CLeftForm::MarkTreeItem);
  // The window's title names the page being read.
  connect(&state_, &CReaderState::navigateRequested, this,
          [this] { window()->setWindowTitle(FrameTitle()); });
  connect(&state_, &CReaderState::rangeChanged, this, [this](const QString& path) {
    if (rangeLabel_ == nullptr) return;
    rangeLabel_->setText(path);
    rangeLabel_->setToolTip(path);
  });
}

CLeftForm::~CLeftForm() {
  if (qApp) qApp->removeEventFilter(this);
  for (size_t m = 0; m < std::max<size_t>(state_.GetLibrary().MemberCount(), 1); ++m) {
    state_.CollectionOf(static_cast<int>(m)).Index().SetFailureHook({});
  }
  pages_.Remove();
}

void CLeftForm::OnInitialUpdate() {
  auto* catalogPage = new QWidget;
  auto* catalogLayout = new QVBoxLayout(catalogPage);
  catalogLayout->setContentsMargins(5, 5, 5, 4);
  catalogLayout->addWidget(tree_);
  auto* searchPage = new QWidget;
  BuildSearchPage(searchPage);
  tabs_->insertTab(0, searchPage, QStringLiteral("検索"));
  tabs_->insertTab(0, catalogPage, QStringLiteral("目録"));
  tabs_->setCurrentIndex(0);
  LoadCatalog();
  // The search page's controls lie over the tab control and follow its tab.
  connect(tabs_, &QTabWidget::currentChanged, this, &CLeftForm::LayOutControls);
  qApp->installEventFilter(this);
  LayOutControls();
}

void CLeftForm::LoadCatalog() {
  tree_->clear();
  items_.clear();
  // The application opened the collection with its catalog.
  if (!state_.GetCollection().IsOpen()) {
    ShowMessage(this, QStringLiteral("you delete data file!"));
    return;
  }
  WriteOutline(state_.Catalog().OutlineText());

  QIcon icon;
  icon.addPixmap(ArtworkPixmap(kBitmapClosedBook), QIcon::Normal);
  icon.addPixmap(ArtworkPixmap(kBitmapOpenBook), QIcon::Selected);

  const QSignalBlocker block(tree_);
  const bool library = state_.IsLibrary();
  const int members = library ? static_cast<int>(state_.GetLibrary().MemberCount()) : 1;
  items_.resize(static_cast<size_t>(members));
  for (int m = 0; m < members; ++m) {
    // In a library each member's catalog stands under a node of its own.
    QTreeWidgetItem* memberItem = nullptr;
    if (library) {
      memberItem = new QTreeWidgetItem(tree_);
      memberItem->setText(
          0, QString::fromStdString(state_.GetLibrary().Member(static_cast<size_t>(m)).name));
      memberItem->setIcon(0, icon);
      memberItem->setData(0, Qt::UserRole, kWholeMemberRange);
      memberItem->setData(0, kMemberRole, m);
    }
    const CCatalog& catalog = state_.CollectionOf(m).Catalog();
    std::vector<QTreeWidgetItem*>& items = items_[static_cast<size_t>(m)];
    const int next = catalog.NextRecord();
    items.assign(static_cast<size_t>(next), nullptr);
    for (int i = 1; i < next; ++i) {
      const int parent = catalog.TreeParent(i);
      QTreeWidgetItem* parentItem = parent > 0 ? items[static_cast<size_t>(parent)] : memberItem;
      auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
      item->setText(0, FromU16(catalog.Records()[static_cast<size_t>(i)].name));
      item->setIcon(0, icon);
      item->setData(0, Qt::UserRole, i);
      item->setData(0, kMemberRole, m);
      items[static_cast<size_t>(i)] = item;
    }
  }
  if (library) {
    // A library is searched whole until a branch is chosen.
    state_.SetWholeCollectionRange();
    return;
  }
  const CCatalog& catalog = state_.Catalog();
  // The range label names the range a search covers from the start: the
  // range kept from the last run, else record 1, as if it had been selected.
  const std::optional<int> kept = settings_.SearchRange();
  const std::vector<SearchScope> scopes = settings_.Scopes();
  const SearchScope* scope =
      kept == kSavedScopeRange ? FindScope(scopes, settings_.RangeScope().toStdU16String())
                               : nullptr;
  if (kept == kWholeCollectionRange) {
    state_.SetWholeCollectionRange();
  } else if (scope != nullptr && state_.SetScopeRange(*scope)) {
    // the saved scope chosen last
  } else if (kept && catalog.Node(*kept) != nullptr) {
    state_.SetRange(*kept, state_.RecordPath(*kept));
  } else {
    state_.SetRange(1, state_.RecordPath(1));
  }
}

QTreeWidgetItem* CLeftForm::TreeItem(int record) const {
  const auto member = static_cast<size_t>(state_.Member());
  if (member >= items_.size()) return nullptr;
  const std::vector<QTreeWidgetItem*>& items = items_[member];
  if (record <= 0 || static_cast<size_t>(record) >= items.size()) return nullptr;
  return items[static_cast<size_t>(record)];
}

void CLeftForm::SelectTreeItem(int record) {
  QTreeWidgetItem* item = TreeItem(record);
  if (item == nullptr) return;
  tree_->setCurrentItem(item);
  // Selecting an item that is already selected still shows its volume.
  if (!item->isSelected()) item->setSelected(true);
}

void CLeftForm::MarkTreeItem(int record) {
  QTreeWidgetItem* item = TreeItem(record);
  if (item == nullptr) return;
  const QSignalBlocker block(tree_);
  tree_->setCurrentItem(item);
  item->setSelected(true);
  tree_->scrollToItem(item);
  tree_->viewport()->update();
}

void CLeftForm::SelectCatalogNode() {
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  const int record = item->data(0, Qt::UserRole).toInt();
  QString path = item->text(0);
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
    path = up->text(0) + "\\" + path;
  }
  if (state_.IsLibrary()) {
    // A library's branch is a member's: its volumes are that member's.
    const int member = item->data(0, kMemberRole).toInt();
    state_.SetRange(member, record, path);
    if (item->childCount() == 0 && record > 0 && state_.SelectMember(member)) {
      state_.OpenVolume(record);
    }
    return;
  }
  state_.SetRange(record, path);
  settings_.SetSearchRange(record);
  // A node with children only sets the range.
  if (item->childCount() == 0) state_.OpenVolume(record);
}
