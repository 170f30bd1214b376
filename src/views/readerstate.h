// CReaderState: the state of the reader in one object without windows. It
// is handed the open collection (index, document store, catalog) or library
// of collections, which the application owns and opens once, and holds the
// search
// panel's state and results, the search range, the volume and page shown,
// and the hit anchors of the result page shown, and carries out the
// page, volume and hit stepping on them. What changes is announced by
// signals; the left form owns the object and the frame, the tool bar, the
// slider, the page box, the tree and the reading view connect to it.
//
// Page files are written through a PageWriter, so that the object needs no
// widget and its navigation can be tested on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <QString>

#include "collection/collection.h"
#include "collection/library.h"
#include "views/history.h"
#include "views/navigation.h"
#include "views/searchlogic.h"

class CReaderState : public QObject {
  Q_OBJECT

 public:
  // Writes the bytes of a page into one of the temporary page files and
  // returns its path; an empty path when it cannot be written.
  using PageWriter = std::function<QString(ReaderPageFile which, const std::string& bytes)>;

  // The library (a plain collection opens as a library of one) stays the
  // caller's and must outlive the state.
  explicit CReaderState(Library& library, QObject* parent = nullptr);
  ~CReaderState() override;

  void SetPageWriter(PageWriter writer) { writer_ = std::move(writer); }

  Library& GetLibrary() { return library_; }
  const Library& GetLibrary() const { return library_; }
  // True for a library folder of collections (not one plain collection):
  // the catalog shows its members, a search covers them all.
  bool IsLibrary() const { return library_.IsOpen() && !library_.IsPlainCollection(); }
  // The member read now: the one whose volumes and pages the page, volume
  // and hit commands step through. A closed collection while none is open.
  int Member() const { return member_; }
  Collection& GetCollection() { return CollectionOf(member_); }
  const Collection& GetCollection() const { return CollectionOf(member_); }
  CIndex& Index() { return GetCollection().Index(); }
  const CIndex& Index() const { return GetCollection().Index(); }
  CCatalog& Catalog() { return GetCollection().Catalog(); }
  const CCatalog& Catalog() const { return GetCollection().Catalog(); }
  // Any member's collection (the closed one for a member outside the library).
  Collection& CollectionOf(int member);
  const Collection& CollectionOf(int member) const;
  // Makes member the one read: the volume and page shown are forgotten when
  // it changes (their records are the other member's). False for a member
  // outside the library.
  bool SelectMember(int member);
  // The member of the search range: -1 for the whole library.
  int ScopeMember() const { return scopeMember_; }
  SearchPanelState& Search() { return search_; }
  const SearchPanelState& Search() const { return search_; }

  // The search range: a catalog record index (0: none),
  // kWholeCollectionRange or kSavedScopeRange; and the text of the range
  // label.
  int ScopeRecord() const { return scopeRecord_; }
  const QString& ScopePath() const { return scopePath_; }
  bool IsWholeCollection() const { return scopeRecord_ == kWholeCollectionRange; }
  void SetRange(int record, const QString& path);
  // A range in a member of a library: a catalog record of it, or
  // kWholeMemberRange for the whole member.
  void SetRange(int member, int record, const QString& path);
  void SetWholeCollectionRange();
  // A saved scope becomes the search range (ScopeRecord kSavedScopeRange),
  // labelled by ScopeLabel. False (the range unchanged) when a branch of
  // it is not part of this collection's catalog.
  bool SetScopeRange(const SearchScope& scope);
  // The saved scope of the range, while it is one.
  const SearchScope& RangeScope() const { return rangeScope_; }
  // The path of a catalog record as the tree shows it: its ancestors' names
  // and its own, joined by '\'. Empty for a record outside the catalog.
  QString RecordPath(int record) const;

  // The volume and page shown (0 while no volume has been shown); a hit
  // page counts as its own volume and page.
  int CurrentRecord() const { return currentRecord_; }
  int CurrentPageNumber() const { return currentPageNumber_; }
  // The hit anchors of the result page shown.
  int HitsOnPage() const { return hitsOnPage_; }
  int CurrentHit() const { return currentHit_; }
  const QString& CurrentResultFile() const { return currentResultFile_; }
  // The recordIndex of the document on screen, -1 while none; and whether
  // that is the result page (true) or a catalog page (false).
  int32_t ShownDocument() const { return shownDocument_; }
  bool ShowsResultPage() const { return showsResultPage_; }
  // The recordIndex of the result page shown last (-1 while none).
  int32_t ResultDocument() const { return resultDocument_; }

  // The citation of the page on screen (navigation.h Citation), led by the
  // member's name in a library; empty while none is shown.
  std::u16string ShownCitation() const;
  // The folder name of the member read in a library; empty otherwise.
  std::u16string MemberFolder() const;
  // Makes the member with that folder name the one read (a plain
  // collection's empty name names it); false when there is none.
  bool SelectMemberFolder(const std::u16string& folder);

  // "%d/%d": the store's header value and the page number shown.
  QString PageBoxText() const;

  // Enable rules of the page, volume and hit commands.
  bool CanPreviousPage() const;
  bool CanNextPage() const;
  bool CanPreviousVolume() const;
  bool CanNextVolume() const;
  bool CanPreviousHit() const;
  bool CanNextHit() const;

  // Writes a stored page to the catalog page file and shows it. With
  // useFirstPage 1 the volume's first page is shown and page is ignored.
  // Does not change the volume or page shown: its callers do. False when
  // nothing new is shown.
  bool ShowCatalogPage(int record, int useFirstPage, int page);
  // Makes a volume the one shown, at its first page.
  void OpenVolume(int record);
  // Makes page p of a volume the one shown; the reading view is left as it
  // is when show is false (the page is already on screen).
  void OpenPage(int record, int page, bool show = true);
  // The next page; on a volume's last page the next volume's first page.
  void NextPage();
  void PreviousPage();
  // The page numbers of the volume shown ({0, 0} while none is shown).
  PageRange CurrentVolumePages();
  // 頁へ移動…: page p of the volume shown; false (nothing shown) for a
  // page outside it or without a volume.
  bool GoToPage(int page);
  // The end of a page slider move at position p: nothing without a volume.
  void PageSliderMoved(int p);
  // The next / previous volume record in the catalog, opened and announced
  // by volumeSelected; 0 (and nothing changed) when there is none.
  int NextVolume();
  int PreviousVolume();

  // Shows page p of a volume and makes it the catalog page shown; the tree
  // marks the volume without running its selection (bookmarks, history).
  // Nothing happens for a record that is not a volume.
  void OpenCatalogPage(int record, int page);

  // Back and forward through the pages shown (catalog pages and hit pages).
  // Back also returns from a narrowed result (結果内検索, a distribution bar)
  // to the wider one, once the pages seen since narrowing are stepped back
  // through.
  bool CanGoBack() const { return history_.CanGoBack() || search_.Narrowed(); }
  // The search panel's results were just narrowed: going back returns to
  // the wider result from here.
  void MarkNarrowed();
  bool CanGoForward() const { return history_.CanGoForward(); }
  void GoBack();
  void GoForward();
  const CHistory& History() const { return history_; }

  // "目録で開く": the page of a document becomes the catalog page shown
  // (volume, page, slider, page box, tree), so that the page and volume
  // commands step from it. The reading view keeps a result page of that
  // document; any other page is replaced by the catalog page. False when no
  // volume holds the document.
  bool OpenInCatalog(int32_t recordIndex);

  // The hit page of a result: composed with the last search's keyword,
  // written to the result file in turn and shown at "#0000". False (and
  // nothing changed) when it cannot be composed or written.
  bool ShowHitPage(int32_t recordIndex);
  // The same for a document of a library member: the member becomes the one
  // read.
  bool ShowHitPage(int member, int32_t recordIndex);
  // Shows a result page already written to path, with its number of hit
  // anchors, at "#0000"; recordIndex names its document (-1: unknown).
  void ShowResultFile(const QString& path, int anchors, int32_t recordIndex = -1);
  // Shows the result page shown last at a hit anchor.
  void GoToHit(int hit);
  void NextHit() { GoToHit(currentHit_ + 1); }
  void PreviousHit() { GoToHit(currentHit_ - 1); }
  // A new search starts: the current hit goes back to 0.
  void ResetCurrentHit();

 signals:
  // The reading view is to show this file, "#%04d" anchor included.
  void navigateRequested(const QString& target);
  // The volume shown changed: the slider's range.
  void volumeChanged(int firstPage, int lastPage);
  // The page shown changed: the slider's position and the page box text.
  void pageChanged(int pageNumber, const QString& pageBoxText);
  // A volume command chose a volume: the catalog tree follows it.
  void volumeSelected(int record);
  // "目録で開く" chose a catalog position: the tree shows it as selected
  // without running its selection (the range stays).
  void catalogPositionChanged(int record);
  // The search range changed: the range label.
  void rangeChanged(const QString& path);
  // The hit anchors or the current hit changed, or the page on screen
  // changed between a result page and a catalog page.
  void hitsChanged(int currentHit, int hitsOnPage);
  // A hit page showed damage in the collection (once per search): the
  // message to show.
  void damageFound(const QString& message);
  // Going back widened the search panel's results: the list and summary.
  void searchResultsChanged();

 private:
  QString Write(ReaderPageFile which, const std::string& bytes) const;
  void EmitPage();
  void Visit(const ReaderLocation& location);
  ReaderLocation ResultLocation(int32_t recordIndex) const;
  // Makes the volume and page of the document on screen the current ones
  // (slider, page box, page commands) without showing anything new.
  void FollowShownDocument();
  void ShowLocation(const ReaderLocation& location);

  Library& library_;
  Collection closed_;  // stands for the collection while none is open
  int member_ = 0;
  int scopeMember_ = 0;
  int resultMember_ = 0;  // the member of the result page shown last
  SearchPanelState search_;
  ResultFileSwitch resultFile_;
  PageWriter writer_;
  CHistory history_;
  bool restoring_ = false;  // showing a page of the history: not a new visit
  // The search that composed the result page shown last.
  ReaderLocation resultLocation_;

  int scopeRecord_ = 1;
  QString scopePath_;
  SearchScope rangeScope_;
  int currentRecord_ = 0;
  int currentPageNumber_ = 0;
  int hitsOnPage_ = 0;
  int currentHit_ = 0;
  QString currentResultFile_;
  int32_t shownDocument_ = -1;
  bool showsResultPage_ = false;
  int32_t resultDocument_ = -1;
};
