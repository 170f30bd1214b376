// CLeftForm: the left pane of the main window. A tab control with the
// catalog tree ("目録") and the search page ("検索"); the one index of the
// program with its document store; the catalog; and the reader state that
// the frame's commands share (the volume and page shown, the hit anchors of
// the result page shown). This file holds the form and its catalog side:
// loading the catalog into tree 1009, selecting a node, showing a stored page.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

#include "index/index.h"
#include "views/catalog.h"
#include "views/pagefiles.h"

class CBookView;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CLeftForm : public QWidget {
  Q_OBJECT

 public:
  // dataFolder: where the collection's files are read from. Opens the
  // full-text index set and the document store.
  explicit CLeftForm(const QString& dataFolder, QWidget* parent = nullptr);
  ~CLeftForm() override;

  // The reading view and the tool bar's page controls, set by the frame.
  void AttachFrameParts(CBookView* bookView, QSlider* pageSlider, QLineEdit* pageBox);

  // Builds the two tabs and loads the catalog.
  void OnInitialUpdate();

  void LoadCatalog();
  void SelectCatalogNode();
  // Writes the stored page to "windows.html" and shows it. With
  // useFirstPage 1 the volume's first page is shown and page is ignored.
  void ShowCatalogPage(int record, int useFirstPage, int page);
  // The end of a page slider move at position p.
  void PageSliderMoved(int p);
  // Writes "%d/%d" (header value, currentPageNumber) into the page box.
  void WritePageBox();
  // Sets the page slider to the range of volume record and the position first.
  void SetSliderToVolume(int record);

  const CCatalog& Catalog() const { return catalog_; }
  CIndex& Index() { return index_; }
  CPageFiles& PageFiles() { return pages_; }
  QTreeWidget* Tree() const { return tree_; }
  QTabWidget* Tabs() const { return tabs_; }
  QLabel* RangeLabel() const { return rangeLabel_; }
  // The tree item of a catalog record, or null.
  QTreeWidgetItem* TreeItem(int record) const;
  // Selects the tree item of a catalog record (runs SelectCatalogNode).
  void SelectTreeItem(int record);

  // Reader state.
  uint16_t scopeRecord = 1;
  QString scopePath = QStringLiteral("\uFF7E\uFF6D");
  int currentRecord = 0;
  int currentPageNumber = 0;
  int hitsOnPage = 0;
  int currentHit = 0;
  QString currentResultFile;

 private:
  void BuildSearchPage(QWidget* page);

  QString dataFolder_;
  CIndex index_;
  CCatalog catalog_;
  CPageFiles pages_;

  QTabWidget* tabs_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* rangeLabel_ = nullptr;  // 1035
  QLabel* summary_ = nullptr;     // 1030
  std::vector<QTreeWidgetItem*> items_;  // by catalog record index

  CBookView* bookView_ = nullptr;
  QSlider* pageSlider_ = nullptr;
  QLineEdit* pageBox_ = nullptr;
};
