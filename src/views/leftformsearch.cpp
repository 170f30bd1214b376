// The search side of CLeftForm: the controls of the search page (dialog 130)
// lying over the tab control at fixed places, running a search with its
// checks and summary, paging the results 100 at a time, the page box, the
// Enter key, the search-target buttons and showing a selected result with
// its hits marked. The window-free rules are in searchlogic.
#include <algorithm>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "support/timing.h"
#include "support/messagebox.h"
#include "support/titles.h"
#include "controls/keywordfield.h"
#include "controls/sortlistctrl.h"
#include "controls/tooltipresourcebutton.h"
#include "resources/artwork.h"
#include "views/distributionview.h"
#include "views/leftform.h"
#include "views/spellingline.h"
#include "views/refinebar.h"
#include "views/scopedialog.h"
#include "views/history.h"
#include "views/navigation.h"
#include "views/rangesummary.h"
#include "views/resultrows.h"
#include "views/spellingbar.h"

namespace {

// Builds and runs the search page of the left form. Each control is made once as a hidden child of
// the form and kept in controls_ under its dialog id, and LayOutControls places those controls at
// fixed pixel positions only while the search tab (index kTabSearch) is current. A search first
// copies the option controls into Search() through ReadOptions, then runs against the single
// collection or the library, and finally fills the summary, the spellings bar and the current page
// of results, after which WriteOptions writes the options back. Paging, sorting, spelling toggles,
// the refine bar and the distribution window each change Search() and then redraw through
// ShowResultPage or RefreshResults. eventFilter sends the Enter key to OnEnterKey, which either
// goes to the typed page or runs a new search.
constexpr int kTabSearch = 1;

// Dialog ids of the search page.
constexpr int kHiddenEdit = 1001;
constexpr int kPrompt = 1004;
constexpr int kResultListId = 1007;
constexpr int kSearchButton = 1011;
constexpr int kModeAnd = 1019;
constexpr int kModeOr = 1020;
constexpr int kModeGroup = 1022;
constexpr int kSummary = 1030;
constexpr int kRangeGroup = 1033;
constexpr int kRangeLabel = 1035;
constexpr int kKeyword = 1041;
constexpr int kTargetGroup = 1045;
constexpr int kPreviousPageButton = 1055;
constexpr int kNextPageButton = 1057;
constexpr int kResultPageBox = 1058;
constexpr int kPageCount = 1059;
constexpr int kVariantCheck = 1061;
constexpr int kSeparator = 1062;
// Not in the dialog: the "全体" button beside the range label, and the
// spellings of a variant search under the summary.
constexpr int kWholeButton = 2001;
// Not in the dialog: "全体で検索" after a ranged search that found nothing
// while the whole collection has hits.
constexpr int kWholeSearchButton = 2002;
constexpr int kSpellingBar = 2003;
// Nor these: the near method with its n, and the row of sharper questions.
constexpr int kModeNear = 2004;
constexpr int kNearBox = 2005;
constexpr int kRefineBar = 2006;
// The saved scopes' menu button beside "全体".
constexpr int kScopeButton = 2007;

// Every search-page control, hidden on the catalog tab.
constexpr int kSearchPageControls[] = {
    kHiddenEdit,     kPrompt,         kSearchButton,      kModeAnd,      kModeOr,
    kModeGroup,      kSummary,        kRangeGroup,        kRangeLabel,   kKeyword,
    kTargetFullText, kTargetMainText, kTargetAnnotations, kTargetGroup,  kPreviousPageButton,
    kNextPageButton, kResultPageBox,  kPageCount,         kVariantCheck, kSeparator,
    kResultListId,   kWholeButton,    kWholeSearchButton, kSpellingBar,
    kModeNear,       kNearBox,        kRefineBar,         kScopeButton};
// SetPageControlsVisible shows and hides these together, and LayOutControls places them only when
// the search has at least one result page.
constexpr int kPageControls[] = {kPreviousPageButton, kNextPageButton, kResultPageBox, kPageCount};

// LayOutControls writes these texts into the prompt and the search button again on every layout,
// so the two controls always read the same.
const QString kPromptText = QStringLiteral("キーワードを入力して下さい。");
const QString kSearchText = QStringLiteral("検索");

// Clears the mouse's busy shape however a search ends.
class BusyCursor {
 public:
  // QApplication keeps override cursors on a stack, so each BusyCursor pushes one entry and pops
  // it on scope exit, even on an early return. Copying is deleted so that one push is never popped
  // twice.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// Makes every search-page control once and records it in controls_, then loads the saved keywords,
// options and range into the controls and wires their signals. The parameter is unused. RunSearch,
// LayOutControls and RefreshResults all return early while controls_ is empty, so they do nothing
// before this has run.
void CLeftForm::BuildSearchPage(QWidget*) {
  // The controls are children of the form itself, made after the tab control
  // so that they lie over it, and placed by LayOutControls.
  auto add = [this](int id, QWidget* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    // Every control starts hidden, and only LayOutControls shows it, on the search tab.
    control->hide();
    controls_[id] = control;
    return control;
  };

  // The group boxes are only frames drawn behind their radio buttons and are reached later through
  // controls_, so the local pointers go unused.
  auto* modeGroup = add(kModeGroup, new QGroupBox(QStringLiteral("検索方法："), this), "group1022");
  auto* targetGroup =
      add(kTargetGroup, new QGroupBox(QStringLiteral("検索対象："), this), "group1045");
  auto* rangeGroup =
      add(kRangeGroup, new QGroupBox(QStringLiteral("検索範囲："), this), "group1033");
  (void)modeGroup;
  (void)targetGroup;
  (void)rangeGroup;

  hiddenEdit_ = static_cast<QLineEdit*>(add(kHiddenEdit, new QLineEdit(this), "edit1001"));
  add(kPrompt, new QLabel(kPromptText, this), "static1004");
  keywordField_ =
      static_cast<CKeywordField*>(add(kKeyword, new CKeywordField(this), "keyword1041"));
  auto* searchButton = static_cast<QPushButton*>(
      add(kSearchButton, new QPushButton(kSearchText, this), "button1011"));
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  add(kSeparator, line, "line1062");
  variantCheck_ = static_cast<QCheckBox*>(
      add(kVariantCheck, new QCheckBox(QStringLiteral("簡繁・中日等の異体字の関連"), this),
          "check1061"));

  modeButtons_ = new QButtonGroup(this);
  // The button ids become Search().searchMode values: 0 for and, 1 for or, kSearchModeNear for
  // near.
  modeButtons_->addButton(
      static_cast<QRadioButton*>(
          add(kModeAnd, new QRadioButton(QStringLiteral("and"), this), "radio1019")),
      0);
  modeButtons_->addButton(static_cast<QRadioButton*>(add(
                              kModeOr, new QRadioButton(QStringLiteral("or"), this), "radio1020")),
                          1);

  modeButtons_->addButton(
      static_cast<QRadioButton*>(
          add(kModeNear, new QRadioButton(QStringLiteral("近接"), this), "radioNear")),
      kSearchModeNear);
  controls_[kModeNear]->setToolTip(
      QStringLiteral("どの語の当たりも、他の語の当たりから n 字以内にあるものを数える"));
  nearBox_ = static_cast<QSpinBox*>(add(kNearBox, new QSpinBox(this), "spinNear"));
  // The range starts at 0, so the cast to uint32_t in ReadOptions never sees a negative value.
  nearBox_->setRange(0, static_cast<int>(kMaxNear));
  nearBox_->setValue(static_cast<int>(kDefaultNear));
  nearBox_->setToolTip(QStringLiteral("近接：当たりの間の字数の上限"));
  refineBar_ = static_cast<CRefineBar*>(add(kRefineBar, new CRefineBar(this), "refineBar"));

  targetButtons_ = new QButtonGroup(this);
  const struct {
    int id;
    const char16_t* text;
    const char* name;
  } targets[] = {{kTargetFullText, u"全文", "radio1042"},
                 {kTargetMainText, u"正文", "radio1043"},
                 {kTargetAnnotations, u"注釈", "radio1044"}};
  // The target radios use their own dialog ids as button-group ids, so idClicked hands SwitchIndex
  // kTargetFullText, kTargetMainText or kTargetAnnotations.
  for (const auto& target : targets) {
    auto* radio = new QRadioButton(QString::fromUtf16(target.text), this);
    add(target.id, radio, target.name);
    targetButtons_->addButton(radio, target.id);
  }

  rangeLabel_ = static_cast<QLabel*>(add(kRangeLabel, new QLabel(this), "static1035"));
  rangeLabel_->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
  wholeButton_ = static_cast<QPushButton*>(
      add(kWholeButton, new QPushButton(QStringLiteral("全体"), this), "buttonWhole"));
  wholeButton_->setToolTip(QStringLiteral("コレクション全体を検索範囲にする"));
  scopeButton_ = static_cast<QToolButton*>(add(kScopeButton, new QToolButton(this), "buttonScope"));
  scopeButton_->setText(QStringLiteral("保存範囲"));
  scopeButton_->setToolTip(
      QStringLiteral("いくつかの分類・書・巻をまとめて名前を付けて保存し、検索範囲にする"));
  scopeButton_->setPopupMode(QToolButton::InstantPopup);
  auto* scopeMenu = new QMenu(scopeButton_);
  scopeButton_->setMenu(scopeMenu);
  // The menu is made when it opens: the scopes saved until then.
  connect(scopeMenu, &QMenu::aboutToShow, this, [this, scopeMenu] {
    // The menu is rebuilt on every opening, and clearing it first keeps the actions of earlier
    // openings from piling up.
    scopeMenu->clear();
    const std::vector<SearchScope> scopes = settings_.Scopes();
    // A scope shows as checked only when the current range is a saved scope and its name matches.
    const bool scoped = state_.ScopeRecord() == kSavedScopeRange;
    for (const SearchScope& scope : scopes) {
      const QString name = QString::fromStdU16String(scope.name);
      QAction* choose = scopeMenu->addAction(name);
      choose->setCheckable(true);
      choose->setChecked(scoped && state_.RangeScope().name == scope.name);
      connect(choose, &QAction::triggered, this, [this, name] {
        // ChooseScope looks the name up again at click time, and it fails when the scope is gone
        // or the state refuses its records.
        if (!ChooseScope(name)) {
          ShowMessage(this, QStringLiteral("範囲「%1」の分類・書・巻がこのコレクションにありません。")
                                .arg(name));
        }
      });
    }
    // The separator is added only when at least one saved scope is listed above it.
    if (!scopes.empty()) scopeMenu->addSeparator();
    connect(scopeMenu->addAction(QStringLiteral("範囲を保存…")), &QAction::triggered, this,
            &CLeftForm::OpenScopeDialog);
    QMenu* remove = scopeMenu->addMenu(QStringLiteral("保存範囲を削除"));
    // With no saved scopes the delete submenu is empty, so it is disabled.
    remove->setEnabled(!scopes.empty());
    for (const SearchScope& scope : scopes) {
      const QString name = QString::fromStdU16String(scope.name);
      connect(remove->addAction(name), &QAction::triggered, this,
              [this, name] { DeleteScope(name); });
    }
  });
  summary_ = static_cast<QLabel*>(add(kSummary, new QLabel(this), "static1030"));
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  wholeSearchButton_ = static_cast<QPushButton*>(
      add(kWholeSearchButton, new QPushButton(QStringLiteral("全体で検索"), this),
          "buttonWholeSearch"));
  wholeSearchButton_->setToolTip(QStringLiteral("同じキーワードでコレクション全体を検索する"));
  spellingBar_ = static_cast<CSpellingBar*>(add(kSpellingBar, new CSpellingBar(this), "spellings"));

  resultList_ =
      static_cast<CSortListCtrl*>(add(kResultListId, new CSortListCtrl(this), "list1007"));
  resultList_->SetUpResultColumns();

  previousButton_ = static_cast<CToolTipResourceButton*>(add(
      kPreviousPageButton, new CToolTipResourceButton(QStringLiteral("<"), this), "button1055"));
  nextButton_ = static_cast<CToolTipResourceButton*>(
      add(kNextPageButton, new CToolTipResourceButton(QStringLiteral(">"), this), "button1057"));
  resultPageBox_ = static_cast<QLineEdit*>(add(kResultPageBox, new QLineEdit(this), "edit1058"));
  resultPageBox_->setAlignment(Qt::AlignCenter);
  // Only digits are accepted, but the empty string passes too and is handed to
  // Search().GoToTypedPage like any other text.
  resultPageBox_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]*")), resultPageBox_));
  pageCount_ = static_cast<QLabel*>(add(kPageCount, new QLabel(this), "static1059"));

  // Only the first kMaxKeywords saved keywords are kept; the extra ones are dropped from the end.
  QStringList recent = settings_.Keywords();
  while (recent.size() > static_cast<qsizetype>(kMaxKeywords)) recent.removeLast();
  keywordField_->SetRecentKeywords(recent);

  // The member values go to the controls: "and", "全文", the check box.
  WriteOptions();
  // ButtonOfScopeMode turns the search's scope mode into one of the three target button ids, so
  // the checked target matches the index in use.
  targetButtons_->button(ButtonOfScopeMode(Search().scopeMode))->setChecked(true);

  // Start-up of the search page.
  summary_->setText(QStringLiteral("検索集計："));
  rangeLabel_->setText(state_.ScopePath());
  previousButton_->LoadStateBitmap(kBitmapPreviousPage);
  previousButton_->SetButtonTip(QStringLiteral("Previous Page"), true);
  nextButton_->LoadStateBitmap(kBitmapNextPage);
  nextButton_->SetButtonTip(QStringLiteral("Next Page"), true);

  connect(searchButton, &QPushButton::clicked, this, &CLeftForm::RunSearch);
  connect(refineBar_, &CRefineBar::searchWithinRequested, this, &CLeftForm::RunSearchWithin);
  connect(refineBar_, &CRefineBar::distributionRequested, this, &CLeftForm::ShowDistribution);
  connect(&state_, &CReaderState::searchResultsChanged, this, &CLeftForm::RefreshResults);
  connect(targetButtons_, &QButtonGroup::idClicked, this, &CLeftForm::SwitchIndex);
  // The range changes in the state and is also stored in the settings, so the next start begins at
  // the whole collection.
  connect(wholeButton_, &QPushButton::clicked, this, [this] {
    state_.SetWholeCollectionRange();
    settings_.SetSearchRange(kWholeCollectionRange);
  });
  // This does the same as the whole button and then searches again with the keyword still in the
  // field.
  connect(wholeSearchButton_, &QPushButton::clicked, this, [this] {
    state_.SetWholeCollectionRange();
    settings_.SetSearchRange(kWholeCollectionRange);
    RunSearch();
  });
  connect(previousButton_, &QPushButton::clicked, this, [this] {
    // PreviousPage and NextPage return false when there is no page to move to, and then the rows
    // stay as they are.
    if (Search().PreviousPage()) ShowResultPage();
  });
  connect(nextButton_, &QPushButton::clicked, this, [this] {
    if (Search().NextPage()) ShowResultPage();
  });
  connect(resultList_, &CSortListCtrl::rowSelected, this, &CLeftForm::ShowHitPage);
  // A header sorts every result of the search, not only the rows shown, and
  // the order holds on every result page (and in the saved file).
  resultList_->SetSortsWholeSet(true);
  connect(resultList_, &CSortListCtrl::sortRequested, this,
          [this](int column, Qt::SortOrder order) {
            BusyCursor busy;
            // The sort is done on the whole result set; when SortResults returns false, the page
            // shown is left alone.
            if (Search().SortResults(MemberIndexes(), column, order == Qt::DescendingOrder)) {
              ShowResultPage();
            }
          });
  connect(spellingBar_, &CSpellingBar::spellingClicked, this, [this](int spelling) {
    // A click that changes nothing returns before the list is cleared.
    if (!Search().ToggleSpelling(spelling)) return;
    ShowSpellings();
    resultList_->DeleteAllItems();
    if (Search().totalPages > 0) {
      // The pager becomes visible only while the search tab is current; a toggle made from the
      // catalog tab keeps it hidden.
      SetPageControlsVisible(tabs_->currentIndex() == kTabSearch);
      ShowResultPage();
    } else {
      SetPageControlsVisible(false);
    }
    LayOutControls();
  });
  resultList_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(resultList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
    QTreeWidgetItem* item = resultList_->itemAt(where);
    // A right click on empty space under the rows opens no menu.
    if (item == nullptr) return;
    // The row index is captured now, and OpenResultInCatalog checks it again when the action runs.
    const int row = resultList_->indexOfTopLevelItem(item);
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("目録で開く")), &QAction::triggered, this,
            [this, row] { OpenResultInCatalog(row); });
    menu.exec(resultList_->viewport()->mapToGlobal(where));
  });
}

// Ids 1009 and 1010 are not stored in controls_ and map straight to the tree and the tab control;
// any other unknown id gives nullptr.
QWidget* CLeftForm::Control(int id) const {
  if (id == 1009) return tree_;
  if (id == 1010) return tabs_;
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void CLeftForm::ReadOptions() {
  const int mode = modeButtons_->checkedId();
  // Any checked id other than 1 or kSearchModeNear becomes 0, the and mode, including the -1 that
  // checkedId gives when nothing is checked.
  Search().searchMode = mode == 1 || mode == kSearchModeNear ? mode : 0;
  Search().variantFlag = variantCheck_->isChecked();
  Search().nearDistance = static_cast<uint32_t>(nearBox_->value());
  Search().excludedWords = refineBar_->ExcludedWords().toStdU16String();
  // The refine bar's words are copied in on every read, so the next search or narrowing uses what
  // the bar shows at that moment.
  Search().notPartOfWords = refineBar_->NotPartOfWords().toStdU16String();
}

void CLeftForm::WriteOptions() {
  const int mode = Search().searchMode;
  // This uses the same clamp as ReadOptions, so button() is never asked for an id it lacks. Only
  // the mode and the variant check are written back; the near distance and the refine words are
  // not.
  modeButtons_->button(mode == 1 || mode == kSearchModeNear ? mode : 0)->setChecked(true);
  variantCheck_->setChecked(Search().variantFlag);
}

void CLeftForm::SetPageControlsVisible(bool visible) {
  // This reads through controls_[], so it needs BuildSearchPage to have run.
  for (int id : kPageControls) controls_[id]->setVisible(visible);
}

void CLeftForm::LayOutControls() {
  // Resize and show events can arrive before BuildSearchPage, and then nothing is placed.
  if (controls_.empty()) return;
  const int w = width();
  const int h = height();
  // Placing a control also shows it, so any control not placed below stays hidden.
  auto place = [this](int id, int x, int y, int cw, int ch) {
    QWidget* control = controls_[id];
    control->setGeometry(x, y, cw, ch);
    control->show();
  };

  if (tabs_->currentIndex() != kTabSearch) {
    for (int id : kSearchPageControls) controls_[id]->hide();
  } else {
    // The hidden edit is never placed, so it stays hidden on the search tab too.
    hiddenEdit_->hide();
    static_cast<QLabel*>(controls_[kPrompt])->setText(kPromptText);
    place(kPrompt, 5, 28, w - 10, 15);
    place(kKeyword, 5, 45, w - 60, 25);
    static_cast<QPushButton*>(controls_[kSearchButton])->setText(kSearchText);
    place(kSearchButton, w - 50, 45, 45, 25);
    place(kSeparator, 4, 75, w - 8, 1);
    place(kVariantCheck, 5, 80, w - 10, 15);
    place(kModeGroup, 5, 100, w - 10, 40);
    place(kModeAnd, 10, 115, 50, 20);
    place(kModeOr, w - 70, 115, 50, 20);
    place(kModeNear, 70, 115, 55, 20);
    place(kNearBox, 126, 113, 52, 22);
    place(kTargetGroup, 5, 145, w - 10, 40);
    place(kTargetFullText, 10, 160, 60, 20);
    place(kTargetMainText, 97, 160, 60, 20);
    place(kTargetAnnotations, 189, 160, 60, 20);
    place(kRangeGroup, 5, 190, w - 10, 40);
    place(kRangeLabel, 10, 205, w - 135, 20);
    place(kScopeButton, w - 122, 202, 62, 24);
    place(kWholeButton, w - 57, 202, 47, 24);
    place(kRefineBar, 5, 234, w - 10, CRefineBar::kHeight);
    const int r = CRefineBar::kHeight + 2;  // the summary and list lie below it
    // A ranged search names its range on a second summary line; the
    // spellings line of a variant search, when there is one, comes under it.
    // One line keeps the dialog's 15 pixels; two take the height the label
    // lays them out in (kanji come from a taller fallback font).
    const int secondLine = summary_->text().contains(QLatin1Char('\n'))
                               ? std::max(15, summary_->sizeHint().height() - 15)
                               : 0;
    const int summaryBottom = 250 + r + secondLine;
    // ShowSummary sets offerWholeSearch_, so it must run before this layout for the button to
    // appear. With the button shown, the summary is narrowed by 90 pixels to leave room for it.
    if (offerWholeSearch_) {
      place(kSummary, 5, 235 + r, w - 100, 15 + secondLine);
      place(kWholeSearchButton, w - 92, 235 + r, 87, 24);
    } else {
      place(kSummary, 5, 235 + r, w - 10, 15 + secondLine);
      wholeSearchButton_->hide();
    }
    int listTop = summaryBottom;
    if (spellingBar_->HasSpellings()) {
      place(kSpellingBar, 5, summaryBottom + 1, w - 10, 15);
      // The spellings bar is 15 pixels high, plus a 2-pixel gap before the list.
      listTop += 17;
    } else {
      spellingBar_->hide();
    }

    int b = 0;
    // With no pages, b stays 0 and the list runs down to the bottom of the form.
    if (Search().totalPages > 0) {
      const int buttonWidth = previousButton_->width();
      b = previousButton_->height() + 2;
      const int y = h - b - 3;
      place(kPreviousPageButton, 5, y, buttonWidth, 32);
      previousButton_->SetButtonTip(previousButton_->TipText(), true);
      // This only disables the button at either end; enabling is left to UpdatePager, which
      // ShowResultPage calls.
      if (Search().currentPage == 1) previousButton_->setEnabled(false);
      place(kNextPageButton, w - buttonWidth - 5, y, buttonWidth, 32);
      nextButton_->SetButtonTip(nextButton_->TipText(), true);
      if (Search().currentPage == Search().totalPages) nextButton_->setEnabled(false);
      // The box (35 pixels wide) and the count (30 pixels wide) are centred between the buttons
      // with a 2-pixel gap. For w = 300, x = 161 / 2 + 37 = 117, so the box spans 117 to 152 and
      // the count starts at 154.
      const int x = (w - 139) / 2 + 37;
      place(kResultPageBox, x, y + 6, 35, 20);
      place(kPageCount, x + 37, y + 8, 30, 24);
    }
    place(kResultListId, 5, listTop, w - 10, h - listTop - 4 - b);
  }
  // The window title is refreshed on every layout, so it follows the shown document.
  window()->setWindowTitle(FrameTitle());
}

QString CLeftForm::FrameTitle() const {
  // The program's name, then what is being read: 《book》volume 第N頁.
  QString title = QString::fromLatin1(kFrameTitle);
  // A citation is added only while a document is shown and its citation is not empty.
  if (state_.ShownDocument() >= 0) {
    const std::u16string citation = state_.ShownCitation();
    if (!citation.empty()) title += QStringLiteral(" — ") + QString::fromStdU16String(citation);
  }
  return title;
}

void CLeftForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutControls();
}

void CLeftForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  LayOutControls();
}

void CLeftForm::RunSearch() {
  if (controls_.empty()) return;
  // The current hit is cleared before the options are read and the query is run.
  state_.ResetCurrentHit();
  ReadOptions();
  CTiming::Begin("search");
  // The busy cursor covers only the query, so it is gone before any message box below opens.
  const SearchReport report = [&] {
    BusyCursor busy;
    if (state_.IsLibrary()) {
      return Search().RunLibrarySearch(state_.GetLibrary(), state_.ScopeMember(),
                                       state_.ScopeRecord(), keywordField_->Value());
    }
    return Search().RunSearch(Index(), Catalog(), state_.ScopeRecord(), keywordField_->Value());
  }();
  CTiming::Mark("query");
  switch (report.outcome) {
    // This returns silently and skips WriteOptions, so the controls keep what the user set.
    case SearchOutcome::noValue:
      return;
    case SearchOutcome::emptyKeyword:
    // These also return before WriteOptions, so the options stay as the user left them.
    case SearchOutcome::rejected:
      ShowMessage(this, QString::fromStdU16String(report.message));
      return;
    case SearchOutcome::noRange:
      ShowMessage(this, QString::fromStdU16String(report.message));
      // After its message this falls through to WriteOptions; the results are left as they were.
      break;
    case SearchOutcome::searched: {
      // A keyword is remembered only when a search actually ran.
      RememberSearchedKeyword();
      BusyCursor busy;
      resultList_->DeleteAllItems();
      ShowSummary();
      ShowSpellings();
      if (Search().totalPages > 0) {
        SetPageControlsVisible(tabs_->currentIndex() == kTabSearch);
        ShowResultPage();
      } else {
        SetPageControlsVisible(false);
      }
      LayOutControls();
      // The distribution is recounted only if its window is already open, and this never opens it.
      if (distribution_ && distribution_->isVisible()) ShowDistribution();
      CTiming::Mark("list filled");
      CTiming::MarkNextPaint(resultList_, "list painted");
      // Damage is told once per search, after its results are in place.
      ShowDamage();
      break;
    }
  }
  // WriteOptions puts back the mode as clamped by ReadOptions, along with the variant check.
  WriteOptions();
  hiddenEdit_->clear();
}

void CLeftForm::KeepScope(const SearchScope& scope) {
  // SaveScope updates the list read from the settings, the list is stored, and only then does
  // ChooseScope read the settings again to find the new scope.
  std::vector<SearchScope> scopes = settings_.Scopes();
  SaveScope(scopes, scope);
  settings_.SetScopes(scopes);
  ChooseScope(QString::fromStdU16String(scope.name));
}

// Returns false, with the settings untouched, when the name is unknown or the state refuses the
// scope's records. Only on success are the range kind and the scope name stored.
bool CLeftForm::ChooseScope(const QString& name) {
  const std::vector<SearchScope> scopes = settings_.Scopes();
  const SearchScope* scope = FindScope(scopes, name.toStdU16String());
  if (scope == nullptr || !state_.SetScopeRange(*scope)) return false;
  settings_.SetSearchRange(kSavedScopeRange);
  settings_.SetRangeScope(name);
  return true;
}

bool CLeftForm::DeleteScope(const QString& name) {
  std::vector<SearchScope> scopes = settings_.Scopes();
  // An unknown name returns false and leaves the stored list as it is.
  if (!RemoveScope(scopes, name.toStdU16String())) return false;
  settings_.SetScopes(scopes);
  // The range stays as it is for this session; the next start, finding no
  // scope of that name, begins at the first record.
  return true;
}

void CLeftForm::OpenScopeDialog() {
  // Saved scopes are made only for a single collection, so in a library the dialog does not open.
  if (state_.IsLibrary()) {
    ShowMessage(this, QString::fromStdU16String(kNotInLibraryMessage));
    return;
  }
  std::vector<int> checked;
  // A saved scope pre-checks all of its records, and a single chosen record pre-checks just that
  // record. Any other range, such as the whole collection, starts with nothing checked.
  if (state_.ScopeRecord() == kSavedScopeRange) {
    checked = state_.RangeScope().records;
  } else if (state_.ScopeRecord() > 0) {
    checked.push_back(state_.ScopeRecord());
  }
  CScopeDialog dialog(Catalog(), checked, this);
  if (state_.ScopeRecord() == kSavedScopeRange) {
    // For a saved scope, the name field starts with its current name.
    dialog.NameField()->setText(QString::fromStdU16String(state_.RangeScope().name));
  }
  // A cancelled dialog leaves the scopes and the range as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  KeepScope(dialog.Scope());
}

void CLeftForm::ShowSummary() {
  // The whole collection passes an empty range, and MakeRangedSummary is then given no range to
  // name.
  const std::u16string range =
      state_.IsWholeCollection() ? std::u16string() : state_.ScopePath().toStdU16String();
  const RangedSummary summary =
      MakeRangedSummary(Search().Summary(), range, static_cast<int>(Search().results.size()),
                        Search().wholePages, Search().wholePlaces);
  summary_->setText(QString::fromStdU16String(summary.text));
  summary_->setToolTip(summary_->text());
  // LayOutControls reads this flag, so it must run after ShowSummary to show or hide the
  // whole-search button.
  offerWholeSearch_ = summary.offerWholeCollection;
}

void CLeftForm::ShowSpellings() {
  // SpellingPieces builds the bar from the query and the spellings found, and the narrowed
  // spelling is passed separately.
  spellingBar_->ShowSpellings(SpellingPieces(Search().query, Search().spellings),
                              Search().narrowedSpelling);
}

void CLeftForm::RememberSearchedKeyword() {
  // The recent list is converted to std::u16string for RememberKeyword. Its result then goes to
  // both the field and the settings, so the two stay the same.
  std::vector<std::u16string> keywords;
  for (const QString& kept : keywordField_->RecentKeywords())
    keywords.push_back(kept.toStdU16String());
  QStringList list;
  for (const auto& keyword : RememberKeyword(std::move(keywords), Search().keyword)) {
    list << QString::fromStdU16String(keyword);
  }
  keywordField_->SetRecentKeywords(list);
  settings_.SetKeywords(list);
}

void CLeftForm::FocusKeywordField() {
  // The search tab is made current before focusing, and selectAll lets the next keystrokes replace
  // the old keyword.
  tabs_->setCurrentIndex(kTabSearch);
  keywordField_->setFocus(Qt::ShortcutFocusReason);
  keywordField_->selectAll();
}

void CLeftForm::ShowResultPage() {
  const RowRange rows = Search().CurrentRows();
  // An empty row range leaves the list and the pager untouched.
  if (rows.count == 0) return;
  resultList_->DeleteAllItems();
  // The pager is refreshed before the rows are added, so the buttons and the box match the page
  // being shown.
  UpdatePager();
  for (std::size_t i = 0; i < rows.count; ++i) {
    // rows.first indexes the whole, possibly sorted, result set, so sorting holds across pages.
    const SearchNodeTag& entry = Search().results[rows.first + i];
    AddResultRow(*resultList_, entry,
                 Search().ResultContext(state_.CollectionOf(entry.member).Index(), entry));
  }
  // The header arrow is set from Search()'s sort, so a freshly filled page shows the order its
  // rows are in.
  resultList_->ShowSortIndicator(
      Search().sortColumn, Search().sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  resultList_->FitColumns();
}

bool CLeftForm::HasSearchResults() const { return !Search().results.empty(); }

QString CLeftForm::SaveSearchResults(const QString& path) {
  // The format comes from the extension, in any case: ".tsv" or ".txt" gives TSV and anything else
  // gives CSV, so "hits.TXT" is saved as TSV.
  const ExportFormat format = path.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive) ||
                                      path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
                                  ? ExportFormat::tsv
                                  : ExportFormat::csv;
  // The exported range reads "全体" for the whole collection and the scope path otherwise.
  const std::u16string range = state_.ScopeRecord() == kWholeCollectionRange
                                   ? std::u16string(u"全体")
                                   : state_.ScopePath().toStdU16String();
  std::string bytes;
  {
    BusyCursor busy;
    if (state_.IsLibrary()) {
      std::vector<std::u16string> names;
      // In a library, the member names are passed in member order for the export to use.
      for (size_t m = 0; m < state_.GetLibrary().MemberCount(); ++m) {
        names.push_back(QString::fromStdString(state_.GetLibrary().Member(m).name).toStdU16String());
      }
      bytes = Search().ExportAllResults(MemberIndexes(), format, range, names);
    } else {
      bytes = Search().ExportAllResults(Index(), format, range);
    }
  }
  // Written whole or not at all: a failed save leaves an older file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    // Returns an error text on failure and an empty string on success; when Qt gives no error
    // text, a fixed message is used.
    return file.errorString().isEmpty() ? QStringLiteral("書き込めません") : file.errorString();
  }
  return QString();
}

void CLeftForm::UpdatePager() {
  const PagerState pager = Search().Pager();
  previousButton_->setEnabled(pager.previousEnabled);
  nextButton_->setEnabled(pager.nextEnabled);
  // The box is enabled on every update, and whether the user can type in it is decided by
  // pager.boxReadOnly.
  resultPageBox_->setEnabled(true);
  resultPageBox_->setText(QString::fromStdU16String(pager.boxText));
  resultPageBox_->setReadOnly(pager.boxReadOnly);
  // The text is selected, so typing a page number replaces it.
  resultPageBox_->selectAll();
  pageCount_->setText(QString::fromStdU16String(pager.totalText));
}

void CLeftForm::GoToTypedPage() {
  // This also runs on focus-out, which can come before BuildSearchPage has made the box.
  if (resultPageBox_ == nullptr) return;
  const TypedPage typed = Search().GoToTypedPage(resultPageBox_->text().toStdU16String());
  // kRestore puts the current page back in the box; kShow draws the page now current. Any other
  // action leaves the box as typed.
  if (typed.action == TypedPage::kRestore) {
    resultPageBox_->setText(QString::number(Search().currentPage));
    resultPageBox_->selectAll();
  } else if (typed.action == TypedPage::kShow) {
    ShowResultPage();
  }
}

void CLeftForm::SwitchIndex(int button) {
  // Every member of a library searches the same target.
  const int members = state_.IsLibrary() ? static_cast<int>(state_.GetLibrary().MemberCount()) : 1;
  for (int m = 0; m < members; ++m) Search().SwitchIndex(state_.CollectionOf(m), button);
}

IndexOfMember CLeftForm::MemberIndexes() {
  // The returned callable captures this and looks each member up at call time, so it stays valid
  // only while the form exists.
  return [this](int member) -> CIndex& { return state_.CollectionOf(member).Index(); };
}

void CLeftForm::ShowDamage() {
  // Damage is told once per search, after its results are in place; in a
  // library, that of the first member found damaged.
  const int members = state_.IsLibrary() ? static_cast<int>(state_.GetLibrary().MemberCount()) : 1;
  // The first non-empty message is shown and the loop stops there, so later members are not asked
  // during this search.
  for (int m = 0; m < members; ++m) {
    const std::u16string damage = Search().TakeDamageMessage(state_.CollectionOf(m).Index());
    if (!damage.empty()) {
      ShowMessage(this, QString::fromStdU16String(damage));
      return;
    }
  }
}

void CLeftForm::ShowHitPage() {
  const int row = resultList_->FirstSelectedRow();
  // With no row selected, nothing is shown.
  if (row < 0) return;
  BusyCursor busy;
  // ItemGroup gives the row's member and ItemData its hit, and the state opens that page with the
  // hits marked.
  state_.ShowHitPage(resultList_->ItemGroup(row), resultList_->ItemData(row));
}

void CLeftForm::OpenResultInCatalog(int row) {
  // The row is checked again because the list may have been refilled since the menu opened.
  if (row < 0 || row >= resultList_->RowCount()) return;
  // If the row's member cannot be selected, the catalog is not opened.
  if (!state_.SelectMember(resultList_->ItemGroup(row))) return;
  state_.OpenInCatalog(resultList_->ItemData(row));
}

void CLeftForm::OnEnterKey() {
  const bool keywordChanged = Search().KeywordDiffers(keywordField_->Value());
  // EnterKeyAction picks from the page count and from whether the field's keyword differs from the
  // last searched one. Only goToTypedPage moves pages; any other answer runs a search.
  if (EnterKeyAction(Search().totalPages, keywordChanged) == EnterAction::goToTypedPage) {
    GoToTypedPage();
  } else {
    RunSearch();
  }
}

bool CLeftForm::eventFilter(QObject* target, QEvent* event) {
  const QEvent::Type type = event->type();
  // Leaving the page box applies whatever page number was typed in it.
  if (type == QEvent::FocusOut && target == resultPageBox_) {
    GoToTypedPage();
  } else if (type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* widget = qobject_cast<QWidget*>(target);
    // The key travels from the focused widget up to its parents: act once.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && widget != nullptr &&
        widget == QApplication::focusWidget() && (widget == this || isAncestorOf(widget))) {
      OnEnterKey();
    }
  }
  // The event is never consumed here, so the focused widget still gets its Enter key.
  return QWidget::eventFilter(target, event);
}

void CLeftForm::RunSearchWithin() {
  if (controls_.empty()) return;
  ReadOptions();
  const SearchReport report = [&] {
    BusyCursor busy;
    if (state_.IsLibrary()) {
      return Search().RunLibrarySearchWithin(state_.GetLibrary(), state_.ScopeMember(),
                                             state_.ScopeRecord(), keywordField_->Value());
    }
    return Search().RunSearchWithin(Index(), Catalog(), state_.ScopeRecord(),
                                    keywordField_->Value());
  }();
  // Unlike RunSearch, every outcome other than noValue and searched, noRange included, only shows
  // a message and returns. WriteOptions is not called and the current hit is kept.
  if (report.outcome == SearchOutcome::noValue) return;
  if (report.outcome != SearchOutcome::searched) {
    ShowMessage(this, QString::fromStdU16String(report.message));
    return;
  }
  // The hit is reset and the results marked as narrowed only after a successful search within.
  state_.ResetCurrentHit();
  state_.MarkNarrowed();
  RememberSearchedKeyword();
  // RefreshResults redraws with the plain summary; the spellings bar and offerWholeSearch_ are
  // left as the last full search set them.
  RefreshResults();
}

// Also connected to the state's searchResultsChanged signal, so results changed elsewhere are
// redrawn the same way.
void CLeftForm::RefreshResults() {
  if (controls_.empty()) return;
  resultList_->DeleteAllItems();
  summary_->setText(QString::fromStdU16String(Search().Summary()));
  if (Search().totalPages > 0) {
    // The pager becomes visible only while the search tab is current.
    SetPageControlsVisible(tabs_->currentIndex() == kTabSearch);
    ShowResultPage();
  } else {
    SetPageControlsVisible(false);
  }
  WriteOptions();
  LayOutControls();
  // An open distribution window is recounted for the new results.
  if (distribution_ && distribution_->isVisible()) ShowDistribution();
}

int CLeftForm::MemberOfNode(const ContentsNodeTag* node) const {
  if (node == nullptr) return -1;
  while (node->parent != nullptr) node = node->parent;
  const int members = state_.IsLibrary() ? static_cast<int>(state_.GetLibrary().MemberCount()) : 1;
  for (int m = 0; m < members; ++m) {
    if (&state_.CollectionOf(m).Catalog().Root() == node) return m;
  }
  return -1;
}

void CLeftForm::ShowDistribution() {
  // The window and its two connections are made only once, on first use, so later calls do not
  // connect again.
  if (distribution_ == nullptr) {
    distribution_ = new CDistributionWindow(this);
    // Qt::Window makes it a separate top-level window while the form stays its parent.
    distribution_->setWindowFlag(Qt::Window);
    connect(distribution_, &CDistributionWindow::branchChosen, this,
            [this](const ContentsNodeTag* node) {
              if (node == nullptr) return;
              // In a library, the branch is narrowed within the member that owns it.
              const bool narrowed =
                  Search().SearchedLibrary()
                      ? Search().NarrowToBranch(*node, MemberOfNode(node))
                      : Search().NarrowToBranch(*node);
              // When nothing is narrowed, the hit and the list are left as they are.
              if (!narrowed) return;
              state_.ResetCurrentHit();
              state_.MarkNarrowed();
              RefreshResults();
            });
    connect(distribution_, &CDistributionWindow::widenRequested, this, [this] {
      // Widen returns false when there is nothing to widen back to, and then nothing is redrawn.
      if (Search().Widen()) RefreshResults();
    });
  }
  std::vector<DistributionRow> rows;
  {
    BusyCursor busy;
    // The first call of a collection and target counts the characters of
    // every page (seconds on a large collection): its progress is shown.
    QProgressDialog progress(QStringLiteral("分布のために各部・書・巻の字数を数えています…"),
                             QString(), 0, 100, this);
    progress.setWindowTitle(QStringLiteral("分布"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only if counting takes longer than 300 ms.
    progress.setMinimumDuration(300);
    const auto shown = [&progress](int64_t done, int64_t total) {
      // Progress is a percentage: 250 done of 1000 shows 25. A total of 0 is skipped, which avoids
      // dividing by zero.
      if (total > 0) progress.setValue(static_cast<int>(done * 100 / total));
      return true;
    };
    rows = Search().SearchedLibrary()
               ? Search().LibraryDistribution(state_.GetLibrary(), state_.ScopeMember(),
                                              state_.ScopeRecord(), shown)
               : Search().Distribution(Index(), Catalog(), state_.ScopeRecord(), shown);
  }
  // The title is the normalized keyword in brackets, followed by the summary.
  const QString title = QStringLiteral("「%1」 %2")
                            .arg(QString::fromStdU16String(NormalizeKeyword(Search().keyword)),
                                 QString::fromStdU16String(Search().Summary()));
  // The Narrowed flag tells the window whether the results are currently narrowed.
  distribution_->SetRows(std::move(rows), title, Search().Narrowed());
  distribution_->show();
  distribution_->raise();
}
