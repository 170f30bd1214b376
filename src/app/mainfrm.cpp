/*
 * Main window of the reader: it builds one action per entry in the command table, a splitter
 * holding the left form and a placeholder that the reading view later replaces, and the scrolling
 * toolbar, and wires them to the reader state. Menu and accelerator commands, apart from the
 * toolbar toggle and Exit, go through OnCommand, which checks IsCommandEnabled again before it
 * dispatches. A 100 ms idle timer and each menu's aboutToShow refresh the enabled state of every
 * action. A page asked for before the reading view exists waits in pendingPage_, and alive_ lets
 * asynchronous script callbacks see whether the window is gone.
 */
#include "app/mainfrm.h"

#include <memory>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QKeyEvent>
#include <QAbstractSpinBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEngineScript>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>
#include <QtDebug>

#include "support/messagebox.h"
#include "support/timing.h"
#include "app/collectioncheck.h"
#include "app/helpwnd.h"
#include "app/splash.h"
#include "support/titles.h"
#include "controls/scrolltoolbar.h"
#include "controls/st_splitterwnd.h"
#include "controls/xedit.h"
#include "controls/xsliderctrl.h"
#include "resources/artwork.h"
#include "resources/commands.h"
#include "views/bookmarks.h"
#include "views/bookview.h"
#include "views/currenthit.h"
#include "views/readinglayers.h"
#include "views/leftform.h"
#include "views/navigation.h"
#include "views/readerstate.h"

namespace {

// These widgets keep their own text selection; PreTranslateMessage leaves the copy accelerator to
// them.
bool IsEditField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget) ||
         qobject_cast<const QAbstractSpinBox*>(widget);
}

constexpr int kIdleInterval = 100;  // milliseconds between idle-time enable updates
// A settings key naming a help file, which OnHelp tries before the bundled page.
constexpr char kHelpSetting[] = "Settings/HelpFile";
constexpr int kStatusNoteTime = 8000;  // milliseconds a note stays in the status bar
}  // namespace

CMainFrame::CMainFrame(CReaderState& state, const QString& programFolder)
    : readerState_(state), programFolder_(programFolder) {
  setWindowTitle(QString::fromLatin1(kFrameTitle));
}

// alive_ is shared with pending JavaScript callbacks; clearing it first makes any callback that
// arrives after destruction return without touching members.
CMainFrame::~CMainFrame() {
  *alive_ = false;
  // The panes go away with the window: no focus notes or enable updates
  // may reach them while they are being destroyed.
  idleTimer_.stop();
  disconnect(qApp, nullptr, this, nullptr);
}

// Menus are created first because the toolbar's Create is handed Action to look up actions by id.
// The left form and toolbar must both exist before ConnectReaderState wires them. The function
// returns false only when the toolbar cannot be created. The right pane starts as a placeholder
// filled with the base colour until CreateBookView swaps the reading view in.
bool CMainFrame::OnCreate() {
  StartSplash(this);
  CreateMenus();

  m_splitter = new ST_SplitterWnd(0, this);
  m_splitter->setObjectName(QStringLiteral("splitter59648"));
  m_leftForm = new CLeftForm(readerState_, m_splitter);
  auto* standIn = new QWidget(m_splitter);
  standIn->setBackgroundRole(QPalette::Base);
  standIn->setAutoFillBackground(true);
  m_splitter->CreatePanes(m_leftForm, standIn, true, 260);
  setCentralWidget(m_splitter);
  // The end of a drag of the splitter bar refits the left form.
  connect(m_splitter, &QSplitter::splitterMoved, m_leftForm, [this] { m_leftForm->update(); });

  m_toolBar = new CSCrollToolBar(this);
  if (!m_toolBar->Create([this](int id) { return Action(id); })) {
    qDebug("Failed to create toolbar\n");
    return false;
  }
  m_toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  addToolBar(Qt::TopToolBarArea, m_toolBar);
  ConnectReaderState();
  CreateReadingCommands();
  CreateLayerCommands();

  setWindowTitle(QString::fromLatin1(kFrameTitle));
  QIcon icon = ArtworkIcon(kIconMain);
  icon.addPixmap(ArtworkPixmap(kIconSmall));
  setWindowIcon(icon);

  // The left form counts as the active pane until the focus first moves.
  activeView_ = m_leftForm;
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { NoteFocus(now); });
  connect(&idleTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
  idleTimer_.start(kIdleInterval);
  return true;
}

void CMainFrame::OnInitialUpdate() {
  m_leftForm->OnInitialUpdate();
  if (m_bookView) m_bookView->OnInitialUpdate();
  UpdateCommandUI();
}

// This runs only once: it returns if the view already exists or the splitter has no second pane.
// replaceWidget hands back the placeholder, which is deleted here, and the sizes read before the
// swap are restored afterwards so the bar does not move.
void CMainFrame::CreateBookView() {
  if (m_bookView || !m_splitter || m_splitter->count() < 2) return;
  m_bookView = new CBookView;
  // The view takes the stand-in's place, size and stretch (a widget's own).
  const QList<int> sizes = m_splitter->sizes();
  delete m_splitter->replaceWidget(1, m_bookView);
  m_splitter->setStretchFactor(1, 1);
  m_splitter->setSizes(sizes);
  ConnectBookView();
  ApplyLayers();
  m_bookView->OnInitialUpdate();
  // std::exchange shows the waiting page and clears pendingPage_ in one step, so the page is not
  // shown twice.
  if (!pendingPage_.isEmpty()) m_bookView->Navigate2(std::exchange(pendingPage_, QString()));
  UpdateCommandUI();
}

// Until CreateBookView runs, only the latest request is kept; a newer call overwrites a page that
// is still waiting.
void CMainFrame::ShowPage(const QString& target) {
  if (m_bookView) {
    m_bookView->Navigate2(target);
  } else {
    pendingPage_ = target;
  }
}

void CMainFrame::CreateMenus() {
  // Every command of the table gets one action; accelerator keys are shown
  // in the menu but run through PreTranslateMessage, which lets the key go on.
  for (const CommandInfo& info : Commands()) {
    auto* action = new QAction(this);
    const int id = info.id;
    action->setData(id);
    // A command with no menu text still gets an action, so Action(id) can find it.
    QString text = info.menuText ? QString::fromUtf8(info.menuText) : QString();
    QStringList keys;
    for (const AcceleratorInfo& accelerator : Accelerators()) {
      if (accelerator.id == id) keys << QString::fromLatin1(accelerator.keys);
    }
    // Only the first accelerator listed for a command is shown after the tab.
    if (!keys.isEmpty()) text += "\t" + keys.first();
    action->setText(text);
    if (info.toolTip) action->setToolTip(QString::fromUtf8(info.toolTip));
    if (info.prompt) action->setStatusTip(QString::fromUtf8(info.prompt));
    // The toolbar toggle and Exit connect directly and skip OnCommand, so IsCommandEnabled does
    // not gate their triggering; every other command goes through it.
    if (id == cmd::kToolBar) {
      action->setCheckable(true);
      action->setChecked(true);
      connect(action, &QAction::triggered, this, [this](bool shown) {
        if (m_toolBar) m_toolBar->setVisible(shown);
      });
    } else if (id == cmd::kExit) {
      connect(action, &QAction::triggered, this, &QWidget::close);
    } else {
      connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    // actions_ is keyed by id, so a repeated id in the table replaces the earlier map entry.
    actions_[id] = action;
  }
  // The check-data item goes only at the top of the first menu, ahead of that menu's own items.
  bool first = true;
  for (const MenuInfo& menuInfo : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menuInfo.title));
    if (first) {
      // ファイル: the check of the open collection's files, first.
      QAction* check = menu->addAction(QStringLiteral("データを検査…"));
      check->setObjectName(QStringLiteral("actionCheckCollection"));
      connect(check, &QAction::triggered, this, [this] {
        const Collection& collection = readerState_.GetCollection();
        // Without an open collection there is no folder to check, so the user is told that
        // instead.
        if (!collection.IsOpen()) {
          ShowMessage(this, QStringLiteral("データが開かれていません。"));
          return;
        }
        CheckCollection(this, collection.Folder());
      });
      menu->addSeparator();
      first = false;
    }
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    for (int id : menuInfo.items) {
      // An id of 0 in a menu's items stands for a separator.
      if (id == 0) {
        menu->addSeparator();
      } else {
        menu->addAction(Action(id));
      }
    }
  }
}

QAction* CMainFrame::Action(int id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

// The reading view is read back from the splitter's second pane; the result is null while that
// pane is still the placeholder, because qobject_cast fails on it.
CBookView* CMainFrame::GetBookView() const {
  if (m_splitter == nullptr || m_splitter->count() < 2) return nullptr;
  return qobject_cast<CBookView*>(m_splitter->widget(1));
}

// State signals drive the toolbar's page slider and page box, while the slider's own moves flow
// back into the state. A new volume resets the slider's range and puts it on the volume's first
// page.
void CMainFrame::ConnectReaderState() {
  CReaderState& state = m_leftForm->State();
  connect(&state, &CReaderState::navigateRequested, this, &CMainFrame::ShowPage);
  connect(m_toolBar, &CSCrollToolBar::pageSliderMoved, &state, &CReaderState::PageSliderMoved);
  // The slider and the page box may be missing from the toolbar, so each is wired only when
  // present.
  if (CXSliderCtrl* slider = m_toolBar->pageSlider) {
    connect(&state, &CReaderState::volumeChanged, slider, [slider](int first, int last) {
      slider->setRange(first, last);
      slider->setValue(first);
      slider->update();
    });
    connect(&state, &CReaderState::pageChanged, slider, &QSlider::setValue);
  }
  if (CXEdit* box = m_toolBar->pageBox) {
    connect(&state, &CReaderState::pageChanged, box,
            [box](int, const QString& text) { box->setText(text); });
  }
  connect(&state, &CReaderState::hitsChanged, this, &CMainFrame::ShowHitCounter);

  // "目録で開く" in the reading view's menu, while it shows a result page.
  openInCatalogAction_ = new QAction(QStringLiteral("目録で開く"), this);
  connect(openInCatalogAction_, &QAction::triggered, this, &CMainFrame::OnOpenInCatalog);
}

// CreateBookView calls this once the view exists, so the view's signals and context menu can be
// wired.
void CMainFrame::ConnectBookView() {
  // A copy cut at the limit says so where it does not stand in the way.
  connect(m_bookView, &CBookView::copyCut, this, [this](int selected, int kept) {
    statusBar()->showMessage(CBookView::CopyCutText(selected, kept), kStatusNoteTime);
  });
  // The current hit gets its own look once its page is loaded, and on every
  // jump within the page (which loads nothing).
  connect(m_bookView, &QWebEngineView::loadFinished, this, &CMainFrame::MarkCurrentHit);
  connect(m_bookView, &QWebEngineView::urlChanged, this, &CMainFrame::MarkCurrentHit);
  if (QMenu* menu = m_bookView->ContextMenu()) {
    // "出典付きでコピー" right after the plain copy.
    const QList<QAction*> actions = menu->actions();
    // The citation action goes before the second entry, which puts it just after the first; with
    // fewer than two entries it goes to the end. It is left out while citationAction_ is null.
    if (citationAction_)
      menu->insertAction(actions.size() > 1 ? actions[1] : nullptr, citationAction_);
    menu->addSeparator();
    menu->addAction(openInCatalogAction_);
    // Visibility is decided each time the menu opens, so the catalog item appears only on result
    // pages.
    connect(menu, &QMenu::aboutToShow, this,
            [this] { openInCatalogAction_->setVisible(m_leftForm->State().ShowsResultPage()); });
  }
}

// The counter reads "current / total", with the current hit counted from 1: CurrentHit 2 of 5 hits
// shows "3 / 5", followed by any hidden-hit note. It is cleared on pages that are not search
// results or that have no hits.
void CMainFrame::ShowHitCounter() {
  QLabel* counter = m_toolBar ? m_toolBar->hitCounter : nullptr;
  if (counter == nullptr) return;
  const CReaderState& state = m_leftForm->State();
  if (!state.ShowsResultPage() || state.HitsOnPage() <= 0) {
    counter->clear();
    return;
  }
  counter->setText(QStringLiteral("%1 / %2").arg(state.CurrentHit() + 1).arg(state.HitsOnPage()) +
                   HiddenHitNote());
}

// This acts only when the view is on the current result file and the URL fragment is exactly four
// characters long; the fragment is read as the hit number, e.g. "#0007" gives hit 7.
void CMainFrame::MarkCurrentHit() {
  const CReaderState& state = m_leftForm->State();
  if (!state.ShowsResultPage()) return;
  const QUrl url = m_bookView->url();
  if (url.toLocalFile() != state.CurrentResultFile() || url.fragment().size() != 4) return;
  const int hit = url.fragment().toInt();
  QString script = QString::fromStdString(CurrentHitScript(hit));
  // In columns the jump to the anchor may leave the mark at the view's
  // edge or outside it (the anchor is an empty element before the mark).
  if (m_bookView->Layers().vertical) script += ";" + QString::fromStdString(HitIntoViewScript(hit));
  // The script runs in the application world, apart from the page's own scripts. The callback
  // holds its own copy of alive_ so it can check whether the window still exists. std::exchange
  // consumes timingHitStep_, so only the first mark after a hit step records timings.
  m_bookView->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                    [this, alive = alive_](const QVariant&) {
                                      if (!*alive) return;
                                      if (!std::exchange(timingHitStep_, false)) return;
                                      CTiming::Mark("marked");
                                      CTiming::MarkNextPaint(m_bookView, "painted");
                                    });
}

void CMainFrame::OnOpenInCatalog() {
  const CReaderState& state = m_leftForm->State();
  if (state.ShowsResultPage()) m_leftForm->State().OpenInCatalog(state.ResultDocument());
}

// Unknown ids are disabled. Rules that need the reader state are false before the left form
// exists, and noHandler and noBar are never enabled by this check.
bool CMainFrame::IsCommandEnabled(int id) const {
  const CommandInfo* info = FindCommand(id);
  if (info == nullptr) return false;
  const CReaderState* state = m_leftForm ? &m_leftForm->State() : nullptr;
  switch (info->rule) {
    case EnableRule::always:
      return true;
    case EnableRule::noHandler:
    case EnableRule::noBar:
      return false;
    case EnableRule::previousPage:
      return state && state->CanPreviousPage();
    case EnableRule::nextPage:
      return state && state->CanNextPage();
    case EnableRule::previousVolume:
      return state && state->CanPreviousVolume();
    case EnableRule::nextVolume:
      return state && state->CanNextVolume();
    case EnableRule::previousHit:
      return state && state->CanPreviousHit();
    case EnableRule::nextHit:
      return state && state->CanNextHit();
    case EnableRule::pageShown:
      // These two rules test the view and form pointers directly, because either may not exist
      // yet.
      return m_bookView && m_bookView->ShowsPage();
    case EnableRule::searchResults:
      return m_leftForm && m_leftForm->HasSearchResults();
    case EnableRule::volumeShown:
      // volumeShown holds once CurrentRecord is nonzero.
      return state && state->CurrentRecord() != 0;
  }
  return false;
}

// This runs on every idle tick, when a menu is about to show, and after each command. Besides
// enabling actions, it keeps the toolbar toggle's check mark in step with the toolbar's real
// visibility.
void CMainFrame::UpdateCommandUI() {
  for (const auto& [id, action] : actions_) {
    action->setEnabled(IsCommandEnabled(id));
    if (id == cmd::kToolBar && m_toolBar) action->setChecked(!m_toolBar->isHidden());
  }
  UpdateReadingCommands();
}

// The enabled check is repeated here because accelerator keys call OnCommand directly, with no
// disabled action to stop them. Ids that have no case do nothing.
void CMainFrame::OnCommand(int id) {
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case cmd::kNextPage:
      OnNextPage();
      break;
    case cmd::kPreviousPage:
      OnPreviousPage();
      break;
    case cmd::kNextVolume:
      OnNextVolume();
      break;
    case cmd::kPreviousVolume:
      OnPreviousVolume();
      break;
    case cmd::kNextHit:
      OnNextHit();
      break;
    case cmd::kPreviousHit:
      OnPreviousHit();
      break;
    case cmd::kFullDisplay:
      OnFullDisplay();
      break;
    case cmd::kCopy:
      OnCopy();
      break;
    case cmd::kSelectAll:
      OnSelectAll();
      break;
    case cmd::kPrint:
      OnPrint();
      break;
    case cmd::kPageSetup:
      OnPageSetup();
      break;
    case cmd::kHelp:
      OnHelp();
      break;
    case cmd::kAbout:
      emit aboutRequested();
      break;
    // With only two panes, moving in either direction means switching to the other pane.
    case cmd::kNextPane:
    case cmd::kPreviousPane:
      OnNextPane();
      break;
    case cmd::kStandardPrint:
      // Ctrl+P prints the page shown, whichever pane has the focus.
      OnPrint();
      break;
    case cmd::kGoToPage:
      OnGoToPage();
      break;
    case cmd::kOpenCollection:
      emit openCollectionRequested();
      break;
    case cmd::kSavePdf:
      OnSavePdf();
      break;
    case cmd::kSaveResults:
      OnSaveResults();
      break;
    case cmd::kZoomIn:
      m_bookView->ZoomIn();
      break;
    case cmd::kZoomOut:
      m_bookView->ZoomOut();
      break;
    case cmd::kZoomReset:
      m_bookView->ZoomReset();
      break;
    default:
      break;
  }
  // Enablement is refreshed right after the command instead of waiting up to 100 ms for the idle
  // timer.
  UpdateCommandUI();
}

void CMainFrame::OnNextPage() { m_leftForm->State().NextPage(); }

void CMainFrame::OnPreviousPage() { m_leftForm->State().PreviousPage(); }

// NextVolume returns 0 when there is no further volume, and the user is told so.
void CMainFrame::OnNextVolume() {
  if (m_leftForm->State().NextVolume() == 0) {
    ShowMessage(this, QStringLiteral("もう最後の巻まで至りました。"));
  }
}

void CMainFrame::OnPreviousVolume() {
  if (m_leftForm->State().PreviousVolume() == 0) {
    ShowMessage(this, QStringLiteral("これ以上戻れません。もう巻一に至っています。"));
  }
}

// The timing begun here ends in MarkCurrentHit's script callback; timingHitStep_ tells that
// callback to record it.
void CMainFrame::OnNextHit() {
  CTiming::Begin("hit step");
  timingHitStep_ = true;
  m_leftForm->State().NextHit();
}

void CMainFrame::OnPreviousHit() {
  CTiming::Begin("hit step");
  timingHitStep_ = true;
  m_leftForm->State().PreviousHit();
}

// A chooser set through PageChooser replaces the dialog and gets the same range, start page and ok
// flag. The page moves only when ok is set, so a cancelled dialog changes nothing. The dialog
// limits input to the current volume's first to last page, in steps of 1.
void CMainFrame::OnGoToPage() {
  CReaderState& state = m_leftForm->State();
  const PageRange pages = state.CurrentVolumePages();
  bool ok = false;
  const int page =
      PageChooser() ? PageChooser()(pages.first, pages.last, state.CurrentPageNumber(), &ok)
                    : QInputDialog::getInt(
                          this, QStringLiteral("頁へ移動"),
                          QStringLiteral("この巻の頁（%1〜%2）：").arg(pages.first).arg(pages.last),
                          state.CurrentPageNumber(), pages.first, pages.last, 1, &ok);
  if (ok) state.GoToPage(page);
}

// This is a function-local static shared by every frame; it is empty by default, in which case
// OnGoToPage uses the input dialog.
CMainFrame::PageChooserFunction& CMainFrame::PageChooser() {
  static PageChooserFunction chooser;
  return chooser;
}

// Toggles pane 0, the left form.
void CMainFrame::OnFullDisplay() { m_splitter->TogglePane(0); }

void CMainFrame::OnCopy() { m_bookView->CopySelection(); }

void CMainFrame::OnSelectAll() { m_bookView->SelectAllText(); }

void CMainFrame::OnPrint() {
  // Whichever pane is active, the page shown prints after a preview with
  // the printer's dialog.
  m_bookView->PrintWithPreview();
}

// The dialog opens in the documents folder, or in the home folder when there is none, with the
// file name the view suggests.
void CMainFrame::OnSavePdf() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF に保存"),
                                                    folder + "/" + m_bookView->SuggestedPdfName(),
                                                    QStringLiteral("PDF (*.pdf)"));
  if (!path.isEmpty()) SavePdfTo(path);
}

void CMainFrame::OnSaveResults() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString csv = QStringLiteral("CSV (*.csv)");
  const QString tsv = QStringLiteral("TSV (*.tsv)");
  // filter is passed by pointer so the dialog reports which type was chosen; it starts as CSV.
  QString filter = csv;
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("検索結果を保存"),
                                              folder + QStringLiteral("/検索結果.csv"),
                                              csv + QStringLiteral(";;") + tsv, &filter);
  if (path.isEmpty()) return;
  // The chosen type gives the extension when the name has none.
  if (QFileInfo(path).suffix().isEmpty()) {
    // For example, "結果" saved with the TSV type becomes "結果.tsv"; a name that already has any
    // extension keeps it.
    path += filter == tsv ? QStringLiteral(".tsv") : QStringLiteral(".csv");
  }
  // An empty string from SaveSearchResults means success; otherwise the string is the reason,
  // shown together with the path.
  const QString error = m_leftForm->SaveSearchResults(path);
  if (!error.isEmpty()) {
    ShowMessage(this, QStringLiteral("検索結果を保存できませんでした：%1 (%2)").arg(path, error));
  }
}

// The connection handle is shared with the lambda so the lambda can disconnect itself on the first
// pdfSaved, which makes the handler run once per save. A failure is reported with the path the
// view reports.
void CMainFrame::SavePdfTo(const QString& path) {
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection =
      connect(m_bookView, &CBookView::pdfSaved, this,
              [this, connection](const QString& written, bool success) {
                disconnect(*connection);
                if (!success) {
                  ShowMessage(this, QStringLiteral("PDF を保存できませんでした：%1").arg(written));
                }
              });
  m_bookView->SavePdf(path);
}

// With the reading view active this opens page setup; otherwise the print preview runs with the
// view's printer.
void CMainFrame::OnPageSetup() {
  if (activeView_ == m_bookView) {
    m_bookView->PageSetup();
  } else {
    m_bookView->ExecPrintPreview(m_bookView->Printer());
  }
}

// A help file from the settings that exists and is not HTML opens in the desktop's program, and
// nothing more happens.
void CMainFrame::OnHelp() {
  // A help file named in the settings comes first.
  const QSettings settings(QString::fromLatin1(kSettingsOrganization),
                           QString::fromLatin1(kAppTitle));
  QString help = settings.value(QString::fromLatin1(kHelpSetting)).toString();
  const bool page = help.endsWith(QLatin1String(".html")) || help.endsWith(QLatin1String(".htm"));
  if (!help.isEmpty() && QFileInfo(help).isFile() && !page) {
    // Another kind of help file opens in the program the desktop names.
    QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    return;
  }
  // A setting that is empty or names no file falls back to the bundled page; an existing HTML
  // setting is kept and shown in the window.
  if (help.isEmpty() || !QFileInfo(help).isFile()) help = FindHelpPage(programFolder_);
  // The window is created once and then reused, so later requests reload the page into it and
  // bring it to the front.
  if (helpWindow_ == nullptr) helpWindow_ = new CHelpWnd(this);
  if (help.isEmpty() || !helpWindow_->Load(help)) {
    ShowMessage(this, QStringLiteral("ヘルプのファイルが見つかりません。"));
    return;
  }
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
}

// Switches between the two panes, but nothing changes when the other pane is hidden, e.g. after
// the left pane is toggled off.
void CMainFrame::OnNextPane() {
  QWidget* next = activeView_ == m_bookView ? static_cast<QWidget*>(m_leftForm) : m_bookView;
  if (next->isVisible()) {
    next->setFocus();
    activeView_ = next;
  }
}

// Focus anywhere inside a pane makes that pane active; focus outside both, such as on the toolbar,
// leaves the active pane as it was.
void CMainFrame::NoteFocus(QWidget* now) {
  if (now == nullptr) return;
  if (now == m_bookView || (m_bookView && m_bookView->isAncestorOf(now))) {
    activeView_ = m_bookView;
  } else if (now == m_leftForm || (m_leftForm && m_leftForm->isAncestorOf(now))) {
    activeView_ = m_leftForm;
  }
}

// Sees events before their targets do. The reading view gets the first chance; after that, key
// presses for this window are tried against the page-turning keys and then the accelerator table.
// Only a page turn consumes the key, and a matched accelerator runs its command but still returns
// false.
bool CMainFrame::PreTranslateMessage(QObject* target, QEvent* event) {
  if (m_bookView && m_bookView->PreTranslateMessage(target, event)) return true;
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(target);
  if (widget == nullptr || widget->window() != this) return false;
  // The key travels from the focused widget up to its parents; translate it once.
  QWidget* focus = QApplication::focusWidget();
  // With no focused widget, the press is taken only at the window itself.
  if (focus != nullptr ? widget != focus : widget != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (TurnPageByKey(target, *key)) return true;
  // The keypad modifier is dropped so a number-pad key matches the same accelerator as the main
  // keyboard's key.
  const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
  for (const AcceleratorInfo& accelerator : Accelerators()) {
    const QKeySequence keys(QString::fromLatin1(accelerator.keys), QKeySequence::PortableText);
    // Only the first key of each sequence is compared, and the first matching accelerator in the
    // table wins.
    if (!keys.isEmpty() && keys[0] == pressed) {
      // In an edit field the copy keys copy that field's selection only.
      if (accelerator.id == cmd::kCopy && IsEditField(focus)) break;
      OnCommand(accelerator.id);
      break;
    }
  }
  return false;
}
