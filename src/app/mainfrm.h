// CMainFrame: the main window. Holds the splitter with the left form and the
// reading view, the main tool bar, menu 128 and accelerator table 128, and
// runs the commands of the command table with their enable rules: page and
// volume stepping, search hits, full display, copy, select all, print, help.
// Enable rules are asked before a menu opens and at idle time.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QMainWindow>
#include <QString>
#include <QTimer>

class CBookView;
class CHelpWnd;
class CLeftForm;
class CReaderState;
class CSCrollToolBar;
class ST_SplitterWnd;
class CBookmarks;
class QAction;
class QKeyEvent;
class QMenu;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // state: the reader's state on the collection the application opened;
  // it outlives the frame.
  CMainFrame(CReaderState& state, const QString& programFolder);
  ~CMainFrame() override;

  // Frame creation: the splash, the splitter with the left form and a blank
  // stand-in for the reading view, the tool bar. False when the tool bar
  // cannot be created. The reading view (a web engine view, whose start
  // takes most of the program's start) comes with CreateBookView, so that
  // the window and its catalog can be shown first.
  bool OnCreate();
  // The initial update of the views: tabs and catalog, and "about:blank"
  // when the reading view exists.
  void OnInitialUpdate();
  // Creates the reading view in place of its stand-in, with its initial
  // update, and then shows the last page asked for before it existed.
  // Harmless when it exists already.
  void CreateBookView();

  ST_SplitterWnd* m_splitter = nullptr;
  CBookView* m_bookView = nullptr;
  CLeftForm* m_leftForm = nullptr;
  CSCrollToolBar* m_toolBar = nullptr;

  // The reading view when it is the splitter's second pane, else null.
  CBookView* GetBookView() const;

  // Runs a command when its enable rule allows it.
  void OnCommand(int id);
  bool IsCommandEnabled(int id) const;
  // Asks every enable rule and sets menu items and tool bar buttons.
  void UpdateCommandUI();
  QAction* Action(int id) const;

  // The frame's message filter: accelerators. Keys are never consumed: the
  // focused control still gets the key after the command ran. The reading
  // view's own filter is asked first. True when the event is consumed.
  bool PreTranslateMessage(QObject* target, QEvent* event);

  // The pane that was activated last: the left form or the reading view.
  QWidget* ActiveView() const { return activeView_; }

  // Commands.
  void OnNextPage();
  void OnPreviousPage();
  void OnNextVolume();
  void OnPreviousVolume();
  void OnNextHit();
  void OnPreviousHit();
  void OnFullDisplay();
  // 頁へ移動… (Ctrl+G): asks for a page of the volume shown and shows it.
  void OnGoToPage();
  // How 頁へ移動… asks (first, last, current, &ok): a dialog unless
  // replaced (tests).
  using PageChooserFunction = std::function<int(int first, int last, int current, bool* ok)>;
  static PageChooserFunction& PageChooser();
  void OnCopy();
  void OnSelectAll();
  void OnPrint();
  void OnPageSetup();
  void OnHelp();
  void OnNextPane();
  // "目録で開く" on the result page shown.
  void OnOpenInCatalog();
  // "出典付きでコピー": the selection (within the copy limit) and a line
  // with book, volume and page.
  void OnCopyWithCitation();

  // Bookmarks ("しおり"): the page on screen; false when it cannot be marked
  // (no page, no volume holds it, marked already).
  bool AddBookmark();
  void OpenBookmark(int i);
  void RemoveBookmark(int i);
  const CBookmarks& Bookmarks() const;
  // A menu of the menu bar by its title, or null.
  QMenu* Menu(const QString& title) const;
  void OnSaveResults();
  void OnSavePdf();
  // Writes the page shown to path as PDF (no dialog); the result is
  // reported by a message when it fails.
  void SavePdfTo(const QString& path);

  // 表示 → 縦書き, 句読点を表示, 注釈を表示 (mainfrmlayers.cpp): the
  // reading view's modes, remembered in the settings.
  QAction* VerticalAction() const { return verticalAction_; }
  QAction* PunctuationAction() const { return punctuationAction_; }
  QAction* AnnotationsAction() const { return annotationsAction_; }
  // Hit anchors of the result page shown that lie in hidden annotations.
  int HiddenHits() const { return hiddenHits_; }

  // The help window, once it was opened.
  CHelpWnd* HelpWindow() const { return helpWindow_; }

 signals:
  // The about command; the application object shows the about box.
  void aboutRequested();
  // ファイル → 開く…; the application object asks for the folder.
  void openCollectionRequested();

 private:
  void CreateMenus();
  // The tool bar's page controls and the reading view follow the reader state.
  void ConnectReaderState();
  // The frame follows the reading view's loads; its menu gets "目録で開く".
  void ConnectBookView();
  // Shows a page the reader state asks for, or keeps it for the reading
  // view that is still to be created.
  void ShowPage(const QString& target);
  // History, bookmarks, copy with citation, the keyword key.
  void CreateReadingCommands();
  void UpdateReadingCommands();
  void FillBookmarkMenu();
  // PageDown / Space at the bottom and PageUp / Shift+Space at the top of
  // the catalog page on screen turn the page; true when the key was used.
  bool TurnPageByKey(QObject* target, const QKeyEvent& key);
  // "n / N" beside the page box.
  void ShowHitCounter();
  // Gives the hit anchor the reading view was moved to its own look.
  void MarkCurrentHit();
  void NoteFocus(QWidget* now);
  // The reading modes' menu items, checked as the settings say.
  void CreateLayerCommands();
  // The modes the menu items show, to the reading view and the settings.
  void ApplyLayers();
  // Counts the hits of the result page shown that hidden annotations hold;
  // the hit counter then says so.
  void CountHiddenHits();
  // The hit counter's note on hits in hidden annotations, or nothing.
  QString HiddenHitNote() const;
  // PageDown / Space (forward) or PageUp / Shift+Space in vertical writing:
  // the page scrolls a screen to the left or right; at its end a catalog
  // page turns when catalogPage is set. True when the key was used.
  bool TurnVerticalPage(bool forward, bool catalogPage);

  CReaderState& readerState_;
  QString programFolder_;
  std::map<int, QAction*> actions_;
  QTimer idleTimer_;
  QWidget* activeView_ = nullptr;
  QAction* openInCatalogAction_ = nullptr;
  QString pendingPage_;  // asked for before the reading view existed
  QAction* backAction_ = nullptr;
  QAction* forwardAction_ = nullptr;
  QAction* keywordAction_ = nullptr;
  QAction* citationAction_ = nullptr;
  QMenu* bookmarkMenu_ = nullptr;
  std::unique_ptr<CBookmarks> bookmarks_;
  CHelpWnd* helpWindow_ = nullptr;
  QAction* verticalAction_ = nullptr;
  QAction* punctuationAction_ = nullptr;
  QAction* annotationsAction_ = nullptr;
  int hiddenHits_ = 0;
  bool timingHitStep_ = false;  // an F3 / Alt+F3 whose mark is still to come
  // False from the start of the destructor on. A page that goes away with
  // the window runs its pending script callbacks then, when the frame is no
  // longer a CMainFrame: they look here first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
