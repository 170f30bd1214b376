#include "views/leftform.h"

#include <filesystem>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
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

#include "app/messagebox.h"
#include "app/navigation.h"
#include "resources/artwork.h"
#include "views/bookview.h"

namespace {

std::filesystem::path ToPath(const QString& folder) {
  return std::filesystem::path(folder.toStdU16String());
}

QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

// The outline file "qel.txt" in the working folder is a by-product: a failure
// to write it changes nothing. A symbolic link in its place is never followed.
void WriteOutline(const std::string& text) {
  const int fd =
      ::open(kOutlineFileName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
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

CLeftForm::CLeftForm(const QString& dataFolder, QWidget* parent)
    : QWidget(parent), dataFolder_(dataFolder), pages_(dataFolder + "/Back.gif") {
  index_.SetFailureHook([this](const std::string& message, const std::string&) {
    ShowMessage(this, QString::fromStdString(message));
  });
  index_.OpenIndex(ToPath(dataFolder_), u"Index", indexKindFull);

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
}

CLeftForm::~CLeftForm() {
  if (qApp) qApp->removeEventFilter(this);
  index_.CloseIndex();
  pages_.Remove();
}

void CLeftForm::AttachFrameParts(CBookView* bookView, QSlider* pageSlider, QLineEdit* pageBox) {
  bookView_ = bookView;
  pageSlider_ = pageSlider;
  pageBox_ = pageBox;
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
  const QString catalogFile = dataFolder_ + "/" + QString::fromLatin1(kCatalogFileName);
  if (!catalog_.Load(ToPath(catalogFile))) {
    ShowMessage(this, QStringLiteral("you delete data file!"));
    return;
  }
  WriteOutline(catalog_.OutlineText());

  QIcon icon;
  icon.addPixmap(ArtworkPixmap(kBitmapClosedBook), QIcon::Normal);
  icon.addPixmap(ArtworkPixmap(kBitmapOpenBook), QIcon::Selected);

  const QSignalBlocker block(tree_);
  const int next = catalog_.NextRecord();
  items_.assign(static_cast<size_t>(next), nullptr);
  for (int i = 1; i < next; ++i) {
    const int parent = catalog_.TreeParent(i);
    QTreeWidgetItem* parentItem = parent > 0 ? items_[static_cast<size_t>(parent)] : nullptr;
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
    item->setText(0, FromU16(catalog_.Records()[static_cast<size_t>(i)].name));
    item->setIcon(0, icon);
    item->setData(0, Qt::UserRole, i);
    items_[static_cast<size_t>(i)] = item;
  }
}

QTreeWidgetItem* CLeftForm::TreeItem(int record) const {
  if (record <= 0 || static_cast<size_t>(record) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(record)];
}

void CLeftForm::SelectTreeItem(int record) {
  QTreeWidgetItem* item = TreeItem(record);
  if (item == nullptr) return;
  tree_->setCurrentItem(item);
  // Selecting an item that is already selected still shows its volume.
  if (!item->isSelected()) item->setSelected(true);
}

void CLeftForm::SelectCatalogNode() {
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  const int record = item->data(0, Qt::UserRole).toInt();
  scopeRecord = static_cast<uint16_t>(record);

  scopePath = item->text(0);
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
    scopePath = up->text(0) + "\\" + scopePath;
  }
  if (rangeLabel_) rangeLabel_->setText(scopePath);

  if (item->childCount() != 0) return;
  const CatalogRecord* volume = catalog_.Record(record);
  if (volume == nullptr) return;
  currentRecord = record;
  currentPageNumber = volume->curFileName;
  ShowCatalogPage(record, 1, 1);
  SetSliderToVolume(record);
  WritePageBox();
}

void CLeftForm::SetSliderToVolume(int record) {
  const CatalogRecord* volume = catalog_.Record(record);
  if (volume == nullptr || pageSlider_ == nullptr) return;
  const PageRange range = VolumePageRange(*volume, index_.Store().GetRecordCount());
  pageSlider_->setRange(range.first, range.last);
  pageSlider_->setValue(range.first);
  pageSlider_->update();
}

void CLeftForm::ShowCatalogPage(int record, int useFirstPage, int page) {
  const CatalogRecord* volume = catalog_.Record(record);
  if (volume == nullptr) return;
  if (useFirstPage == 1) page = volume->curFileName;
  // A volume must start at a document of the store (docID counts from 1).
  if (volume->docID < 1) return;
  int32_t found = 0;
  index_.FindByNumber(volume->docID - 1, page, found);
  std::string document;
  // A document that cannot be read shows nothing new: the view keeps its page.
  if (!index_.ReadDocument(found, document)) return;
  if (!pages_.Write(CPageFiles::kCatalogPage, document)) return;
  if (bookView_) bookView_->Navigate2(pages_.Path(CPageFiles::kCatalogPage));
}

void CLeftForm::PageSliderMoved(int p) {
  if (currentRecord == 0) return;
  ShowCatalogPage(currentRecord, 0, p);
  currentPageNumber = p;
  WritePageBox();
}

void CLeftForm::WritePageBox() {
  if (pageBox_ == nullptr) return;
  pageBox_->setText(
      QString::fromStdString(PageBoxText(index_.GetHeaderValue(), currentPageNumber)));
}
