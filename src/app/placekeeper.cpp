#include "app/placekeeper.h"

#include <QAbstractButton>
#include <QScreen>
#include <QTreeWidgetItem>

#include "app/mainfrm.h"
#include "views/navigation.h"
#include "views/readersettings.h"
#include "controls/keywordfield.h"
#include "controls/st_splitterwnd.h"
#include "views/bookview.h"
#include "views/leftform.h"
#include "views/readerstate.h"
#include "views/searchlogic.h"

namespace {

void RestorePanes(ST_SplitterWnd& splitter, const CReaderSettings& settings) {
  const auto panes = settings.Panes(splitter.splitterLevel);
  if (!panes || splitter.count() != 2) return;
  splitter.setSizes({panes->firstSize, panes->secondSize});
  const int hidden = splitter.sideBySide ? panes->hiddenColumn : panes->hiddenRow;
  if (hidden >= 0) splitter.HidePaneColumn(hidden);
}

void RestoreVolume(CLeftForm& form, const CReaderSettings& settings) {
  const auto place = settings.Place();
  if (!place || !form.State().SelectMemberFolder(place->member.toStdU16String())) return;
  const CatalogRecord* volume = form.Catalog().Record(place->record);
  QTreeWidgetItem* item = form.TreeItem(place->record);
  // Only a volume (a leaf of the tree) has pages; a page outside it gives
  // its first page. The search range stays as it was kept.
  if (volume == nullptr || item == nullptr || item->childCount() != 0) return;
  const PageRange range = VolumePageRange(*volume, form.Index().Store().GetRecordCount());
  const bool inside = place->page >= range.first && place->page <= range.last;
  form.State().OpenCatalogPage(place->record, inside ? place->page : range.first);
}

// The search page's controls by their dialog ids.
constexpr int kModeAnd = 1019;
constexpr int kModeOr = 1020;
constexpr int kVariantCheck = 1061;

QAbstractButton* Button(const CLeftForm& form, int id) {
  return qobject_cast<QAbstractButton*>(form.Control(id));
}

void RestoreSearch(CLeftForm& form, const CReaderSettings& settings) {
  if (const auto options = settings.Search()) {
    if (QAbstractButton* mode = Button(form, options->orMode ? kModeOr : kModeAnd)) {
      mode->setChecked(true);
    }
    if (QAbstractButton* variants = Button(form, kVariantCheck)) {
      variants->setChecked(options->variants);
    }
    // A click on the target button opens its index set as the user's would.
    QAbstractButton* target = Button(form, ButtonOfScopeMode(options->target));
    if (target != nullptr && !target->isChecked()) target->click();
  }
  if (form.KeywordField()) form.KeywordField()->setText(settings.Keyword());
}

void KeepSearch(const CLeftForm& form, CReaderSettings& settings) {
  const QAbstractButton* orMode = Button(form, kModeOr);
  const QAbstractButton* variants = Button(form, kVariantCheck);
  if (orMode == nullptr || variants == nullptr) return;
  settings.SetSearch({orMode->isChecked(), form.Search().scopeMode, variants->isChecked()});
  if (form.KeywordField()) settings.SetKeyword(form.KeywordField()->text());
}

// Smaller than this, a kept window (of a run that went wrong) is not used.
bool IsUsableSize(const CMainFrame& frame) {
  return frame.width() >= 640 && frame.height() >= 400;
}

}  // namespace

void ReapplyWindowState(CMainFrame& frame, Qt::WindowStates state) {
  if (!(state & Qt::WindowMaximized)) return;
  // The widget may still believe it is maximized: leave the state first.
  frame.setWindowState(frame.windowState() & ~Qt::WindowMaximized);
  frame.showMaximized();
}

void RestoreTextZoom(CMainFrame& frame, const CReaderSettings& settings) {
  if (frame.m_bookView) frame.m_bookView->SetTextZoom(settings.TextZoom());
}

void RestorePlace(CMainFrame& frame, const CReaderSettings& settings) {
  RestoreTextZoom(frame, settings);
  if (frame.m_leftForm) {
    RestoreSearch(*frame.m_leftForm, settings);
    RestoreVolume(*frame.m_leftForm, settings);
  }
  const QByteArray geometry = settings.WindowGeometry();
  if (geometry.isEmpty() || !frame.restoreGeometry(geometry) || !IsUsableSize(frame)) {
    // A usable normal size under the maximized one, for a window manager
    // that shows the normal one.
    if (const QScreen* screen = frame.screen()) {
      const QRect area = screen->availableGeometry();
      frame.setGeometry(QRect(QPoint(), area.size() * 4 / 5).translated(area.topLeft() + QPoint(area.width() / 10, area.height() / 10)));
    }
    frame.showMaximized();
  } else {
    frame.show();
  }
  // The pane sizes apply to the frame's final width.
  if (frame.m_splitter) RestorePanes(*frame.m_splitter, settings);
}

void KeepPlace(const CMainFrame& frame, CReaderSettings& settings) {
  settings.SetWindowGeometry(frame.saveGeometry());
  if (frame.m_bookView) settings.SetTextZoom(frame.m_bookView->TextZoom());
  if (frame.m_leftForm) KeepSearch(*frame.m_leftForm, settings);
  if (frame.m_leftForm && frame.m_leftForm->State().CurrentRecord() > 0) {
    const CReaderState& state = frame.m_leftForm->State();
    settings.SetPlace({state.CurrentRecord(), state.CurrentPageNumber(),
                       QString::fromStdU16String(state.MemberFolder())});
  }
}
