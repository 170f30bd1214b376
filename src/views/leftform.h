// CLeftForm: the left pane of the main window. A tab control with the
// catalog tree ("目録") and the search page ("検索"); the one index of the
// program with its document store; the catalog; and the reader state that
// the frame's commands share (the volume and page shown, the hit anchors of
// the result page shown). This file holds the form and its catalog side:
// loading the catalog into tree 1009, selecting a node, showing a stored page.
// Its search side (the controls of the search page, running a search, paging
// the results, showing a result page) is in leftformsearch.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QString>
#include <QWidget>

#include "index/index.h"
#include "views/catalog.h"
#include "views/pagefiles.h"
#include "views/searchlogic.h"

class CBookView;
class CKeywordField;
class CSortListCtrl;
class CToolTipResourceButton;
class QButtonGroup;
class QCheckBox;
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

  // The search side.
  // Places the controls of the tab shown; sets the frame title.
  void LayOutControls();
  void RunSearch();
  // Closes the index and opens the set of target button 1042, 1043 or 1044.
  void SwitchIndex(int button);
  void ShowResultPage();
  void UpdatePager();
  void GoToTypedPage();
  // Shows the result of the list's first selected row with its hits marked.
  void ShowHitPage();
  // Enter inside the form: the page box with several result pages, else a search.
  void OnEnterKey();

  // A control of the form by its dialog id (1001 ... 1062), or null.
  QWidget* Control(int id) const;
  CSortListCtrl* ResultList() const { return resultList_; }
  CKeywordField* KeywordField() const { return keywordField_; }
  SearchPanelState& Search() { return search_; }
  const SearchPanelState& Search() const { return search_; }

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
  void ReadOptions();
  void WriteOptions();
  void SetPageControlsVisible(bool visible);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Enter anywhere inside the form, before the focused control gets it, and
  // the page box losing the focus.
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  QString dataFolder_;
  CIndex index_;
  CCatalog catalog_;
  CPageFiles pages_;

  QTabWidget* tabs_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* rangeLabel_ = nullptr;  // 1035
  QLabel* summary_ = nullptr;     // 1030
  std::map<int, QWidget*> controls_;  // search-page controls by dialog id
  CKeywordField* keywordField_ = nullptr;  // 1041
  CSortListCtrl* resultList_ = nullptr;    // 1007
  CToolTipResourceButton* previousButton_ = nullptr;  // 1055
  CToolTipResourceButton* nextButton_ = nullptr;      // 1057
  QLineEdit* resultPageBox_ = nullptr;     // 1058
  QLabel* pageCount_ = nullptr;            // 1059
  QLineEdit* hiddenEdit_ = nullptr;        // 1001
  QCheckBox* variantCheck_ = nullptr;      // 1061
  QButtonGroup* modeButtons_ = nullptr;    // 1019, 1020
  QButtonGroup* targetButtons_ = nullptr;  // 1042, 1043, 1044
  SearchPanelState search_;
  ResultFileSwitch resultFile_;
  std::vector<QTreeWidgetItem*> items_;  // by catalog record index

  CBookView* bookView_ = nullptr;
  QSlider* pageSlider_ = nullptr;
  QLineEdit* pageBox_ = nullptr;
};
