// CLeftForm: the left pane of the main window. A tab control with the
// catalog tree ("目録") and the search page ("検索"). It owns the reader
// state (readerstate.h: the index, the catalog, the range, the page and the
// hits shown), which the frame's commands share through signals. This file
// holds the form and its catalog side: loading the catalog into tree 1009
// and selecting a node.
// Its search side (the controls of the search page, running a search, paging
// the results, showing a result page) is in leftformsearch.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QString>
#include <QWidget>

#include "collection/catalog.h"
#include "views/pagefiles.h"
#include "views/readersettings.h"
#include "views/readerstate.h"
#include "views/searchlogic.h"

class CDistributionWindow;
class CKeywordField;
class CRefineBar;
class CSortListCtrl;
class CSpellingBar;
class CToolTipResourceButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class CLeftForm : public QWidget {
  Q_OBJECT

 public:
  // state: the reader's state on the collection the application opened
  // (closed when none opened); it outlives the form.
  explicit CLeftForm(CReaderState& state, QWidget* parent = nullptr);
  ~CLeftForm() override;

  // Builds the two tabs and loads the catalog.
  void OnInitialUpdate();

  void LoadCatalog();
  // Where the catalog's outline "qel.txt" is written: the user's cache
  // folder (~/.cache/morvane/qel.txt); empty when there is none.
  static QString OutlineFilePath();
  void SelectCatalogNode();

  CReaderState& State() { return state_; }
  const CReaderState& State() const { return state_; }
  const CCatalog& Catalog() const { return state_.Catalog(); }
  CIndex& Index() { return state_.Index(); }
  CPageFiles& PageFiles() { return pages_; }
  QTreeWidget* Tree() const { return tree_; }
  QTabWidget* Tabs() const { return tabs_; }
  QLabel* RangeLabel() const { return rangeLabel_; }
  // The tree item of a catalog record of the member read, or null.
  QTreeWidgetItem* TreeItem(int record) const;
  // Selects the tree item of a catalog record (runs SelectCatalogNode).
  void SelectTreeItem(int record);
  // Shows the tree item of a catalog record as selected without running
  // SelectCatalogNode.
  void MarkTreeItem(int record);
  // "目録で開く" on a row of the result list.
  void OpenResultInCatalog(int row);

  // The "全体" button: the whole collection becomes the search range.
  QPushButton* WholeButton() const { return wholeButton_; }
  // "全体で検索" beside the summary line.
  QPushButton* WholeSearchButton() const { return wholeSearchButton_; }
  CReaderSettings& Settings() { return settings_; }

  // Saved scopes ("保存範囲" beside "全体"): its menu chooses a scope as the
  // search range, saves the branches checked in a dialog, deletes one.
  QToolButton* ScopeButton() const { return scopeButton_; }
  // Keeps a scope under its name (replacing one of that name) and makes it
  // the search range.
  void KeepScope(const SearchScope& scope);
  // Makes the saved scope of that name the search range; false when there
  // is none or a branch of it is not in this collection.
  bool ChooseScope(const QString& name);
  bool DeleteScope(const QString& name);
  // "範囲を保存…": the dialog, with the current range checked.
  void OpenScopeDialog();

  // The search side.
  // Places the controls of the tab shown; sets the frame title.
  void LayOutControls();
  // The frame title: the program's name and the book, volume and page shown.
  QString FrameTitle() const;
  void RunSearch();
  // Closes the index and opens the set of target button 1042, 1043 or 1044.
  void SwitchIndex(int button);
  // The library member whose catalog holds node; -1 for none.
  int MemberOfNode(const ContentsNodeTag* node) const;
  // Every member's index, for the searches over a library.
  IndexOfMember MemberIndexes();
  // The damage the last search or hit page found, told once per search.
  void ShowDamage();
  void ShowResultPage();
  void UpdatePager();
  void GoToTypedPage();
  // Shows the result of the list's first selected row with its hits marked.
  void ShowHitPage();
  // Enter inside the form: the page box with several result pages, else a search.
  void OnEnterKey();
  // Whether the last search listed any result.
  bool HasSearchResults() const;
  // Writes every result of the last search, not only the rows shown, with
  // the context of its first hit: TSV for a path ending ".tsv" or ".txt",
  // otherwise CSV. An empty string on success, else why it failed.
  QString SaveSearchResults(const QString& path);
  // The search tab with the focus in the keyword field, its text selected.
  void FocusKeywordField();
  // 結果内検索: the keyword searched among the current result's pages.
  void RunSearchWithin();
  // The 分布 window of the current results (made at the first call).
  void ShowDistribution();
  // The result list, pager and summary after the results changed without a
  // new search (narrowed or widened).
  void RefreshResults();
  CRefineBar* RefineBar() const { return refineBar_; }
  QSpinBox* NearBox() const { return nearBox_; }
  CDistributionWindow* DistributionWindow() const { return distribution_; }

  // A control of the form by its dialog id (1001 ... 1062), or null.
  QWidget* Control(int id) const;
  CSortListCtrl* ResultList() const { return resultList_; }
  CSpellingBar* SpellingBar() const { return spellingBar_; }
  CKeywordField* KeywordField() const { return keywordField_; }
  SearchPanelState& Search() { return state_.Search(); }
  const SearchPanelState& Search() const { return state_.Search(); }

 private:
  void BuildSearchPage(QWidget* page);
  void ReadOptions();
  void WriteOptions();
  void SetPageControlsVisible(bool visible);
  // The spellings line of the last search.
  void ShowSpellings();
  // The keyword of the search just run goes to the front of the drop-down.
  void RememberSearchedKeyword();
  // The summary line of the search just run, with its range (rangesummary.h).
  void ShowSummary();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Enter anywhere inside the form, before the focused control gets it, and
  // the page box losing the focus.
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  CReaderState& state_;
  QString dataFolder_;  // the collection's folder; empty when none is open
  CPageFiles pages_;
  CReaderSettings settings_;

  QTabWidget* tabs_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* rangeLabel_ = nullptr;                      // 1035
  QPushButton* wholeButton_ = nullptr;                // "全体", beside the range label
  QToolButton* scopeButton_ = nullptr;                // "保存範囲", beside "全体"
  QLabel* summary_ = nullptr;                         // 1030
  QPushButton* wholeSearchButton_ = nullptr;          // "全体で検索" beside the summary
  bool offerWholeSearch_ = false;
  CSpellingBar* spellingBar_ = nullptr;               // the spellings of a variant search
  std::map<int, QWidget*> controls_;                  // search-page controls by dialog id
  CKeywordField* keywordField_ = nullptr;             // 1041
  CSortListCtrl* resultList_ = nullptr;               // 1007
  CToolTipResourceButton* previousButton_ = nullptr;  // 1055
  CToolTipResourceButton* nextButton_ = nullptr;      // 1057
  QLineEdit* resultPageBox_ = nullptr;                // 1058
  QLabel* pageCount_ = nullptr;                       // 1059
  QLineEdit* hiddenEdit_ = nullptr;                   // 1001
  QCheckBox* variantCheck_ = nullptr;                 // 1061
  QButtonGroup* modeButtons_ = nullptr;               // 1019, 1020
  QButtonGroup* targetButtons_ = nullptr;             // 1042, 1043, 1044
  QSpinBox* nearBox_ = nullptr;                       // the n of the near method
  CRefineBar* refineBar_ = nullptr;  // 除外語, 除外句, 結果内検索, 分布
  CDistributionWindow* distribution_ = nullptr;
  // The tree items by member, then by catalog record index (one member in a
  // plain collection).
  std::vector<std::vector<QTreeWidgetItem*>> items_;
  // The tree items' member, beside their record under Qt::UserRole.
  static constexpr int kMemberRole = Qt::UserRole + 1;
};
