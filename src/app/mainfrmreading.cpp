// The frame's reading commands beyond the command table: back and forward
// through the pages shown, bookmarks ("しおり"), copy with a citation, the
// key to the keyword field and page turning keys in the reading view. They
// are QActions with their own shortcuts; none of them takes a key of
// accelerator table 128.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "app/mainfrm.h"
#include "controls/scrolltoolbar.h"
#include "views/bookmarks.h"
#include "views/bookview.h"
#include "views/copylimit.h"
#include "views/leftform.h"
#include "views/navigation.h"

namespace {

// Turns the bookmarks' UTF-16 strings into the list form the settings store, keeping their order.
QStringList ToQt(const std::vector<std::u16string>& texts) {
  QStringList list;
  for (const auto& text : texts) list << QString::fromStdU16String(text);
  return list;
}

// The reverse of ToQt, for loading the stored bookmarks.
std::vector<std::u16string> FromQt(const QStringList& list) {
  std::vector<std::u16string> texts;
  for (const QString& text : list) texts.push_back(text.toStdU16String());
  return texts;
}

}  // namespace

// The title must match exactly, mnemonic included, so 表示(&V) and 表示 are different menus. The first
// match wins.
QMenu* CMainFrame::Menu(const QString& title) const {
  for (QAction* action : menuBar()->actions()) {
    if (action->menu() != nullptr && action->text() == title) return action->menu();
  }
  return nullptr;
}

// Needs m_leftForm; m_toolBar may be null. Each action is also added to the frame itself, so its
// shortcut works even when it sits in no menu that is shown.
void CMainFrame::CreateReadingCommands() {
  CReaderState& state = m_leftForm->State();

  backAction_ = new QAction(style()->standardIcon(QStyle::SP_ArrowBack),
                            QStringLiteral("前に見た頁へ"), this);
  backAction_->setObjectName(QStringLiteral("actionBack"));
  backAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  backAction_->setToolTip(QStringLiteral("前に見た頁 (Alt+←)"));
  connect(backAction_, &QAction::triggered, &state, &CReaderState::GoBack);
  forwardAction_ = new QAction(style()->standardIcon(QStyle::SP_ArrowForward),
                               QStringLiteral("次に見た頁へ"), this);
  forwardAction_->setObjectName(QStringLiteral("actionForward"));
  forwardAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  forwardAction_->setToolTip(QStringLiteral("次に見た頁 (Alt+→)"));
  connect(forwardAction_, &QAction::triggered, &state, &CReaderState::GoForward);
  // With a window-wide context, Alt+← and Alt+→ work whichever pane has the focus.
  for (QAction* action : {backAction_, forwardAction_}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    if (m_toolBar) m_toolBar->addAction(action);
  }

  keywordAction_ = new QAction(QStringLiteral("検索語を入力"), this);
  keywordAction_->setObjectName(QStringLiteral("actionKeyword"));
  keywordAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(keywordAction_, &QAction::triggered, m_leftForm, &CLeftForm::FocusKeywordField);
  addAction(keywordAction_);

  if (QMenu* list = Menu(QStringLiteral("一覧"))) {
    list->addSeparator();
    list->addAction(backAction_);
    list->addAction(forwardAction_);
  }
  if (QMenu* edit = Menu(QStringLiteral("編集(&E)"))) {
    edit->addSeparator();
    edit->addAction(keywordAction_);
  }

  // Created here but put in no menu; UpdateReadingCommands keeps it disabled while no page is
  // shown.
  citationAction_ = new QAction(QStringLiteral("出典付きでコピー"), this);
  citationAction_->setObjectName(QStringLiteral("actionCopyWithCitation"));
  connect(citationAction_, &QAction::triggered, this, &CMainFrame::OnCopyWithCitation);

  bookmarks_ = std::make_unique<CBookmarks>();
  bookmarks_->Load(FromQt(m_leftForm->Settings().Bookmarks()));
  bookmarkMenu_ = new QMenu(QStringLiteral("しおり"), this);
  bookmarkMenu_->setObjectName(QStringLiteral("menuBookmarks"));
  QAction* help = nullptr;
  // The last action titled ヘルプ(&H) wins. When none matches, help stays null and insertMenu adds
  // しおり at the end of the menu bar.
  for (QAction* action : menuBar()->actions()) {
    if (action->text() == QStringLiteral("ヘルプ(&H)")) help = action;
  }
  menuBar()->insertMenu(help, bookmarkMenu_);
  // The menu is rebuilt each time it opens, so the add item's enabled state follows the page shown
  // now.
  connect(bookmarkMenu_, &QMenu::aboutToShow, this, &CMainFrame::FillBookmarkMenu);
  FillBookmarkMenu();

  UpdateReadingCommands();
}

// Does nothing before CreateReadingCommands has made the actions.
void CMainFrame::UpdateReadingCommands() {
  if (backAction_ == nullptr) return;
  const CReaderState& state = m_leftForm->State();
  backAction_->setEnabled(state.CanGoBack());
  forwardAction_->setEnabled(state.CanGoForward());
  citationAction_->setEnabled(m_bookView && m_bookView->ShowsPage());
}

// Fails without a change when no document is shown, when no catalog record holds it (record 0), or
// when Add refuses it. Only a bookmark that was added is written to the settings and shown in the
// menu.
bool CMainFrame::AddBookmark() {
  const CReaderState& state = m_leftForm->State();
  if (state.ShownDocument() < 0) return false;
  const CatalogPosition position = FindCatalogPosition(state.Catalog(), state.ShownDocument());
  if (position.record == 0) return false;
  if (!bookmarks_->Add(
          {position.record, position.page, state.ShownCitation(), state.MemberFolder()})) {
    return false;
  }
  m_leftForm->Settings().SetBookmarks(ToQt(bookmarks_->Save()));
  FillBookmarkMenu();
  return true;
}

// An index outside the current list does nothing. When the bookmark's member folder cannot be
// selected, no page is opened.
void CMainFrame::OpenBookmark(int i) {
  if (i < 0 || static_cast<size_t>(i) >= bookmarks_->List().size()) return;
  const Bookmark& bookmark = bookmarks_->List()[static_cast<size_t>(i)];
  if (!m_leftForm->State().SelectMemberFolder(bookmark.member)) return;
  m_leftForm->State().OpenCatalogPage(bookmark.record, bookmark.page);
}

void CMainFrame::RemoveBookmark(int i) {
  // The negative check has to come first: the cast to size_t would turn -1 into a huge index.
  if (i < 0 || !bookmarks_->Remove(static_cast<size_t>(i))) return;
  m_leftForm->Settings().SetBookmarks(ToQt(bookmarks_->Save()));
  FillBookmarkMenu();
}

// The menu is built anew from the current list. Each lambda keeps its index, which stays right
// because every add or remove rebuilds the menu.
void CMainFrame::FillBookmarkMenu() {
  bookmarkMenu_->clear();
  QAction* add = bookmarkMenu_->addAction(QStringLiteral("この頁にしおりを挟む"));
  add->setEnabled(m_leftForm->State().ShownDocument() >= 0);
  connect(add, &QAction::triggered, this, &CMainFrame::AddBookmark);
  const auto& list = bookmarks_->List();
  if (list.empty()) return;
  bookmarkMenu_->addSeparator();
  // Equal titles still get entries of their own, each with its own index.
  for (size_t i = 0; i < list.size(); ++i) {
    QAction* open = bookmarkMenu_->addAction(QString::fromStdU16String(list[i].title));
    connect(open, &QAction::triggered, this, [this, i] { OpenBookmark(static_cast<int>(i)); });
  }
  bookmarkMenu_->addSeparator();
  QMenu* remove = bookmarkMenu_->addMenu(QStringLiteral("しおりを外す"));
  for (size_t i = 0; i < list.size(); ++i) {
    QAction* action = remove->addAction(QString::fromStdU16String(list[i].title));
    connect(action, &QAction::triggered, this, [this, i] { RemoveBookmark(static_cast<int>(i)); });
  }
}

// Valid only after CreateReadingCommands has made bookmarks_.
const CBookmarks& CMainFrame::Bookmarks() const { return *bookmarks_; }

// Needs the reading view. An empty selection copies the citation line alone, and an empty citation
// copies the selection alone. Both give selection, a line break, then the citation.
void CMainFrame::OnCopyWithCitation() {
  const QString selected = m_bookView->selectedText();
  const std::u16string text = selected.toStdU16String();
  // The same limit as the plain copy, cut on a character boundary.
  QString copied = selected.left(static_cast<qsizetype>(CopyPrefixLength(text)));
  CReaderState& state = m_leftForm->State();
  std::u16string citation = state.ShownCitation();
  // The poem or section the selection stands under, from the stored page
  // (a hit page's marks are not in it).
  std::string page;
  // The heading is added only when the stored document can be read.
  if (!citation.empty() && state.Index().ReadDocument(state.ShownDocument(), page)) {
    citation = CitationWithHeading(citation, SelectionHeading(page, text));
  }
  if (!citation.empty()) {
    if (!copied.isEmpty()) copied += QLatin1Char('\n');
    copied += QString::fromStdU16String(citation);
  }
  QGuiApplication::clipboard()->setText(copied);
}

bool CMainFrame::TurnPageByKey(QObject* target, const QKeyEvent& key) {
  auto* widget = qobject_cast<QWidget*>(target);
  // Only keys meant for the reading view or one of its child widgets are considered.
  if (widget == nullptr || m_bookView == nullptr ||
      !(widget == m_bookView || m_bookView->isAncestorOf(widget)))
    return false;
  // The keypad modifier is stripped, so a keypad PageDown counts as PageDown. Shift+PageDown
  // matches neither direction.
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  const bool forward = (key.key() == Qt::Key_PageDown && modifiers == Qt::NoModifier) ||
                       (key.key() == Qt::Key_Space && modifiers == Qt::NoModifier);
  const bool backward = (key.key() == Qt::Key_PageUp && modifiers == Qt::NoModifier) ||
                        (key.key() == Qt::Key_Space && modifiers == Qt::ShiftModifier);
  if (!forward && !backward) return false;
  // Only the page of the catalog position turns: a hit page elsewhere does not.
  CReaderState& state = m_leftForm->State();
  const CatalogPosition shown = FindCatalogPosition(state.Catalog(), state.ShownDocument());
  // The page shown is the catalog page when its catalog position equals the current record and
  // page number.
  const bool catalogPage = shown.record != 0 && shown.record == state.CurrentRecord() &&
                           shown.page == state.CurrentPageNumber();
  // In vertical writing the sideways scroll runs even on a hit page; only the page turn needs
  // catalogPage.
  if (m_bookView->Layers().vertical) return TurnVerticalPage(forward, catalogPage);
  if (!catalogPage) return false;
  const double top = m_bookView->page()->scrollPosition().y();
  const double height = m_bookView->page()->contentsSize().height();
  const double visible = m_bookView->height();
  // A 2 px tolerance at the bottom. With height 2000 and visible 600, a top of 1399 gives 1999 >=
  // 1998, so the page turns.
  if (forward && top + visible >= height - 2 && state.CanNextPage()) {
    OnNextPage();
    return true;
  }
  if (backward && top <= 0 && state.CanPreviousPage()) {
    OnPreviousPage();
    return true;
  }
  // False lets the view scroll as usual.
  return false;
}
