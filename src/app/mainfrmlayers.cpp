// The frame's reading modes: 表示 → 縦書き, 句読点を表示 and 注釈を表示,
// remembered in the settings and applied by the reading view
// (readinglayers.h); the hit counter's note on hits that hidden annotations
// hold; and page turning keys in vertical writing, where the page scrolls
// sideways.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/mainfrm.h"
#include "controls/scrolltoolbar.h"
#include "views/bookview.h"
#include "views/leftform.h"
#include "views/readinglayers.h"
#include "views/readersettings.h"

// Builds the three checkable mode items from the modes the settings kept, so the menu first shows
// the stored state. Every item's toggle goes to ApplyLayers, which reads all three items together
// rather than only the one toggled. When no menu has the title 表示(&V), the items are still created
// but are placed in no menu.
void CMainFrame::CreateLayerCommands() {
  const ReadingLayers stored = m_leftForm->Settings().Layers();
  auto make = [this](const char* text, const char* name, bool checked) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(checked);
    connect(action, &QAction::triggered, this, &CMainFrame::ApplyLayers);
    return action;
  };
  verticalAction_ = make("縦書き", "actionVertical", stored.vertical);
  verticalAction_->setStatusTip(QStringLiteral("頁の本文を右から左への縦の行で表示"));
  punctuationAction_ = make("句読点を表示", "actionPunctuation", stored.punctuation);
  punctuationAction_->setStatusTip(QStringLiteral("校訂者の加えた句読点を表示"));
  annotationsAction_ = make("注釈を表示", "actionAnnotations", stored.annotations);
  annotationsAction_->setStatusTip(QStringLiteral("本文の間の注釈を表示"));
  if (QMenu* view = Menu(QStringLiteral("表示(&V)"))) {
    view->addSeparator();
    view->addAction(verticalAction_);
    view->addAction(punctuationAction_);
    view->addAction(annotationsAction_);
  }
}

// Returns early until CreateLayerCommands has run, since the three actions are still null then.
// The settings are written before the reading view is checked, so a mode changed before the view
// exists is still kept. Qt::UniqueConnection keeps repeated calls from adding a second call to
// CountHiddenHits.
void CMainFrame::ApplyLayers() {
  if (verticalAction_ == nullptr) return;
  ReadingLayers layers;
  layers.vertical = verticalAction_->isChecked();
  layers.punctuation = punctuationAction_->isChecked();
  layers.annotations = annotationsAction_->isChecked();
  m_leftForm->Settings().SetLayers(layers);
  if (m_bookView == nullptr) return;
  connect(m_bookView, &QWebEngineView::loadFinished, this, &CMainFrame::CountHiddenHits,
          Qt::UniqueConnection);
  connect(m_bookView, &CBookView::layersApplied, this, &CMainFrame::CountHiddenHits,
          Qt::UniqueConnection);
  m_bookView->SetLayers(layers);
  // With annotations shown, CountHiddenHits takes its first branch and clears the count at once.
  // Hiding them instead relies on the layersApplied and loadFinished connections above to count
  // again.
  if (layers.annotations) CountHiddenHits();
}

// Hits can be hidden only when the view exists, annotations are hidden, a result page is shown and
// it has hits. Otherwise the count is reset and the counter redrawn at once; in the other case the
// count arrives later from a script run in the application world.
void CMainFrame::CountHiddenHits() {
  const CReaderState& state = m_leftForm->State();
  if (m_bookView == nullptr || m_bookView->Layers().annotations || !state.ShowsResultPage() ||
      state.HitsOnPage() <= 0) {
    hiddenHits_ = 0;
    ShowHitCounter();
    return;
  }
  m_bookView->page()->runJavaScript(QString::fromStdString(AnnotationHitCountScript()),
                                    QWebEngineScript::ApplicationWorld,
                                    [this, alive = alive_](const QVariant& count) {
                                      // alive_ is captured by value as a shared_ptr, so the flag
                                      // outlives the frame; once it reads false the callback must
                                      // not touch any member.
                                      if (!*alive) return;
                                      hiddenHits_ = count.toInt();
                                      ShowHitCounter();
                                    });
}

// For example, hiddenHits_ of 3 gives （3 箇所は非表示の注釈の中）. The note is empty while annotations are
// shown, even if an older count is still stored.
QString CMainFrame::HiddenHitNote() const {
  if (hiddenHits_ <= 0 || m_bookView == nullptr || m_bookView->Layers().annotations) return {};
  return QStringLiteral("（%1 箇所は非表示の注釈の中）").arg(hiddenHits_);
}

bool CMainFrame::TurnVerticalPage(bool forward, bool catalogPage) {
  // The columns start at the right: the page's end is its left edge.
  QWebEnginePage* page = m_bookView->page();
  const double left = page->scrollPosition().x();
  const double width = page->contentsSize().width();
  // The widget width divided by the zoom, so that it can be compared with scrollPosition and
  // contentsSize. For example, 1000 px at zoom 1.25 gives 800.
  const double visible = m_bookView->width() / m_bookView->zoomFactor();
  // Small tolerances: x at most 1 counts as the end. With width 3000 and visible 800, a left of
  // 2198 reaches 2998 >= 2998 and counts as the start.
  const bool atEnd = left <= 1;
  const bool atStart = left + visible >= width - 2;
  CReaderState& state = m_leftForm->State();
  if (forward && atEnd) {
    // Returning false leaves the key to the reading view.
    if (!catalogPage || !state.CanNextPage()) return false;
    OnNextPage();
    return true;
  }
  if (!forward && atStart) {
    if (!catalogPage || !state.CanPreviousPage()) return false;
    OnPreviousPage();
    return true;
  }
  // A screen less a column or two, so that the reader keeps his place.
  page->runJavaScript(
      QStringLiteral("window.scrollBy({left: %1 * (document.scrollingElement || "
                     "document.documentElement).clientWidth * 0.9, behavior: 'instant'})")
          .arg(forward ? -1 : 1),
      QWebEngineScript::ApplicationWorld);
  return true;
}
