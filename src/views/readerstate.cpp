/*
 * Carries out the reader's navigation on the member collection being read. Page shows compose or
 * read a page's bytes from that collection's index, hand them to the page writer and emit
 * navigateRequested with the written path. OpenPage and OpenVolume keep currentRecord_ and
 * currentPageNumber_ and announce them through volumeChanged and pageChanged. Every page shown is
 * recorded in history_ through Visit, except while ShowLocation replays an entry with restoring_
 * set. After a hit page is shown, FollowShownDocument moves the volume and page state to the
 * document on screen, so the page commands step on from it.
 */
#include "views/readerstate.h"

#include <algorithm>

#include "support/timing.h"
#include "views/navigation.h"

CReaderState::CReaderState(Library& library, QObject* parent)
    : QObject(parent), library_(library) {}

CReaderState::~CReaderState() = default;

// Out-of-range members and a closed library fall back to closed_, so callers always get a usable
// reference. In a library of 2 members, member 2 or -1 gives closed_.
Collection& CReaderState::CollectionOf(int member) {
  if (!library_.IsOpen() || member < 0 || static_cast<size_t>(member) >= library_.MemberCount()) {
    return closed_;
  }
  return library_.MemberCollection(static_cast<size_t>(member));
}

const Collection& CReaderState::CollectionOf(int member) const {
  if (!library_.IsOpen() || member < 0 || static_cast<size_t>(member) >= library_.MemberCount()) {
    return closed_;
  }
  return library_.MemberCollection(static_cast<size_t>(member));
}

bool CReaderState::SelectMember(int member) {
  // The bound is at least 1, so member 0 passes even when MemberCount is 0. Choosing the member
  // already read returns true and keeps its volume and page.
  if (member < 0 || static_cast<size_t>(member) >= std::max<size_t>(library_.MemberCount(), 1)) {
    return false;
  }
  if (member == member_) return true;
  member_ = member;
  // The volume and page were the other member's records.
  currentRecord_ = 0;
  currentPageNumber_ = 0;
  return true;
}

std::u16string CReaderState::ShownCitation() const {
  // Nothing on screen gives an empty citation. In a library, the member's name and a space come
  // before a non-empty citation.
  if (shownDocument_ < 0) return {};
  std::u16string citation = Citation(Catalog(), shownDocument_);
  if (citation.empty() || !IsLibrary()) return citation;
  const QString name =
      QString::fromStdString(library_.Member(static_cast<size_t>(member_)).name);
  return name.toStdU16String() + u" " + citation;
}

std::u16string CReaderState::MemberFolder() const {
  if (!IsLibrary()) return {};
  return QString::fromStdString(library_.Member(static_cast<size_t>(member_)).folder)
      .toStdU16String();
}

bool CReaderState::SelectMemberFolder(const std::u16string& folder) {
  // A plain collection has one member with an empty folder name, so only an empty folder selects
  // it.
  if (!IsLibrary()) return folder.empty() && SelectMember(0);
  const std::optional<size_t> member =
      library_.FindMember(QString::fromStdU16String(folder).toStdString());
  return member && SelectMember(static_cast<int>(*member));
}

void CReaderState::SetRange(int member, int record, const QString& path) {
  scopeMember_ = member;
  scopeRecord_ = record;
  scopePath_ = path;
  emit rangeChanged(scopePath_);
}

void CReaderState::SetRange(int record, const QString& path) {
  // A whole-collection range covers every member (-1). Any other record is taken to belong to the
  // member read now.
  scopeMember_ = record == kWholeCollectionRange ? -1 : member_;
  scopeRecord_ = record;
  scopePath_ = path;
  emit rangeChanged(scopePath_);
}

void CReaderState::SetWholeCollectionRange() {
  SetRange(kWholeCollectionRange, QStringLiteral("全体"));
}

bool CReaderState::SetScopeRange(const SearchScope& scope) {
  std::vector<const ContentsNodeTag*> nodes;
  int missing = 0;
  // Empty records or a branch missing from this catalog return before anything is assigned, so the
  // previous range, scopeRange and rangeScope_ stay.
  if (scope.records.empty() || !ScopeNodes(Catalog(), scope.records, nodes, missing)) return false;
  search_.scopeRange = RangeOfNodes(nodes);
  rangeScope_ = scope;
  SetRange(kSavedScopeRange, QString::fromStdU16String(ScopeLabel(scope, Catalog())));
  return true;
}

QString CReaderState::RecordPath(int record) const {
  if (Catalog().Record(record) == nullptr) return QString();
  QString path = QString::fromStdU16String(Catalog().Record(record)->name);
  // Tree parents always come earlier in the file: the walk ends.
  for (int up = Catalog().TreeParent(record); up > 0 && up < record; up = Catalog().TreeParent(up)) {
    path = QString::fromStdU16String(Catalog().Record(up)->name) + "\\" + path;
    record = up;
  }
  return path;
}

QString CReaderState::PageBoxText() const {
  return QString::fromStdString(::PageBoxText(Index().GetHeaderValue(), currentPageNumber_));
}

bool CReaderState::CanPreviousPage() const {
  return ::CanPreviousPage(Catalog(), currentRecord_, currentPageNumber_);
}
bool CReaderState::CanNextPage() const {
  // On a volume's last page the next page is the next volume's first.
  return ::CanNextPage(Catalog(), currentRecord_, currentPageNumber_) ||
         (currentRecord_ != 0 && ::CanNextVolume(Catalog(), currentRecord_));
}
bool CReaderState::CanPreviousVolume() const {
  return ::CanPreviousVolume(Catalog(), currentRecord_);
}
bool CReaderState::CanNextVolume() const { return ::CanNextVolume(Catalog(), currentRecord_); }
bool CReaderState::CanPreviousHit() const { return ::CanPreviousHit(currentHit_); }
bool CReaderState::CanNextHit() const { return ::CanNextHit(currentHit_, hitsOnPage_); }

// Without a writer every write yields an empty path, so every page show returns false.
QString CReaderState::Write(ReaderPageFile which, const std::string& bytes) const {
  return writer_ ? writer_(which, bytes) : QString();
}

bool CReaderState::ShowCatalogPage(int record, int useFirstPage, int page) {
  CTiming::Begin("catalog page");
  const CatalogRecord* volume = Catalog().Record(record);
  if (volume == nullptr) return false;
  // useFirstPage 1 replaces page with the volume's first page number, and that number is also what
  // the history records.
  if (useFirstPage == 1) page = volume->curFileName;
  // A volume must start at a document of the store (docID counts from 1).
  if (volume->docID < 1) return false;
  int32_t found = 0;
  // docID counts from 1 while FindByNumber takes the store's zero-based number. found receives the
  // recordIndex of the page's document.
  Index().FindByNumber(volume->docID - 1, page, found);
  std::string document;
  // A document that cannot be read shows nothing new: the view keeps its page.
  if (!Index().ReadDocument(found, document)) return false;
  const QString path = Write(kCatalogPageFile, document);
  if (path.isEmpty()) return false;
  CTiming::Mark("written");
  // Read before showsResultPage_ is cleared, so hitsChanged fires only when the screen switches
  // from a result page to a catalog page.
  const bool wasResult = showsResultPage_;
  shownDocument_ = found;
  showsResultPage_ = false;
  ReaderLocation location;
  location.record = record;
  location.page = page;
  Visit(location);
  emit navigateRequested(path);
  if (wasResult) emit hitsChanged(currentHit_, hitsOnPage_);
  return true;
}

// Sends the page number and the matching page box text together, so the slider and the page box
// stay in step.
void CReaderState::EmitPage() { emit pageChanged(currentPageNumber_, PageBoxText()); }

void CReaderState::OpenVolume(int record) {
  const CatalogRecord* volume = Catalog().Record(record);
  if (volume == nullptr) return;
  currentRecord_ = record;
  // The state and both signals follow even when ShowCatalogPage shows nothing.
  currentPageNumber_ = volume->curFileName;
  ShowCatalogPage(record, 1, 1);
  const PageRange range = VolumePageRange(*volume, Index().Store().GetRecordCount());
  emit volumeChanged(range.first, range.last);
  EmitPage();
}

void CReaderState::OpenPage(int record, int page, bool show) {
  const CatalogRecord* volume = Catalog().Record(record);
  if (volume == nullptr) return;
  // Compared before currentRecord_ is overwritten. volumeChanged, the slider's range, fires only
  // on a volume change.
  const bool newVolume = record != currentRecord_;
  currentRecord_ = record;
  currentPageNumber_ = page;
  if (show) ShowCatalogPage(record, 0, page);
  if (newVolume) {
    const PageRange range = VolumePageRange(*volume, Index().Store().GetRecordCount());
    emit volumeChanged(range.first, range.last);
  }
  EmitPage();
}

void CReaderState::NextPage() {
  // On a volume's last page this opens the next volume's first page. If there is no next volume,
  // nothing changes.
  if (!::CanNextPage(Catalog(), currentRecord_, currentPageNumber_)) {
    NextVolume();
    return;
  }
  currentPageNumber_ += 1;
  ShowCatalogPage(currentRecord_, 0, currentPageNumber_);
  EmitPage();
}

void CReaderState::PreviousPage() {
  currentPageNumber_ -= 1;
  ShowCatalogPage(currentRecord_, 0, currentPageNumber_);
  EmitPage();
}

void CReaderState::PageSliderMoved(int p) {
  if (currentRecord_ == 0) return;
  ShowCatalogPage(currentRecord_, 0, p);
  // currentPageNumber_ takes p whatever ShowCatalogPage returns.
  currentPageNumber_ = p;
  EmitPage();
}

PageRange CReaderState::CurrentVolumePages() {
  const CatalogRecord* volume = currentRecord_ != 0 ? Catalog().Record(currentRecord_) : nullptr;
  if (volume == nullptr) return {};
  // The store's record count goes to VolumePageRange along with the volume record.
  return VolumePageRange(*volume, Index().Store().GetRecordCount());
}

bool CReaderState::GoToPage(int page) {
  const PageRange range = CurrentVolumePages();
  // With no volume shown the range is {0, 0} and record 0, so the call fails. For a range of 1 to
  // 120, page 121 also fails.
  if (currentRecord_ == 0 || page < range.first || page > range.last) return false;
  OpenPage(currentRecord_, page, true);
  return true;
}

int CReaderState::NextVolume() {
  const int next = NextVolumeRecord(Catalog(), currentRecord_);
  // 0 from NextVolumeRecord means there is no next volume: no page is opened and no signal is
  // sent.
  if (next == 0) return 0;
  OpenVolume(next);
  emit volumeSelected(next);
  return next;
}

int CReaderState::PreviousVolume() {
  const int previous = PreviousVolumeRecord(Catalog(), currentRecord_);
  if (previous == 0) return 0;
  OpenVolume(previous);
  emit volumeSelected(previous);
  return previous;
}

void CReaderState::OpenCatalogPage(int record, int page) {
  // A kept bookmark may name a record of another collection: volumes only.
  const CatalogRecord* volume = Catalog().Record(record);
  if (volume == nullptr || volume->level != 3) return;
  OpenPage(record, page, true);
  // Sent after the page is open, so the tree marks a volume whose page is already shown.
  emit catalogPositionChanged(record);
}

void CReaderState::Visit(const ReaderLocation& location) {
  // Replaying a history entry must not add a new entry. Hit pages are stored under the member of
  // the result, catalog pages under the member read.
  if (restoring_) return;
  ReaderLocation visited = location;
  visited.member = location.kind == ReaderLocation::kHitPage ? resultMember_ : member_;
  history_.Visit(visited);
}

ReaderLocation CReaderState::ResultLocation(int32_t recordIndex) const {
  ReaderLocation location;
  location.kind = ReaderLocation::kHitPage;
  location.recordIndex = recordIndex;
  // The query the search counted, refinements and all; the pages of one
  // search share one copy.
  if (resultLocation_.query != nullptr &&
      SameQuery(*resultLocation_.query, search_.QueryFor(resultMember_))) {
    location.query = resultLocation_.query;
  } else {
    location.query = std::make_shared<const Query>(search_.QueryFor(resultMember_));
  }
  location.scopeMode = search_.scopeMode;
  return location;
}

void CReaderState::MarkNarrowed() {
  // The mark is the history length at the moment of narrowing, stored on the newest wider result.
  // Nothing is stored unless the results are narrowed.
  if (search_.Narrowed()) search_.wider.back().historyMark = history_.Entries().size();
}

void CReaderState::GoBack() {
  // The pages seen in a narrowed result first (the first of them stays on
  // screen), then the wider result.
  if (search_.Narrowed() && history_.CurrentIndex() <= search_.wider.back().historyMark) {
    search_.Widen();
    emit searchResultsChanged();
    return;
  }
  if (const auto location = history_.Back()) ShowLocation(*location);
}

void CReaderState::GoForward() {
  if (const auto location = history_.Forward()) ShowLocation(*location);
}

void CReaderState::ShowLocation(const ReaderLocation& location) {
  // Every show below ends up in Visit, which returns early while this flag is set, so replaying
  // adds no history entry.
  restoring_ = true;
  SelectMember(location.member);
  if (location.kind == ReaderLocation::kHitPage) resultMember_ = location.member;
  if (location.kind == ReaderLocation::kCatalogPage) {
    OpenCatalogPage(location.record, location.page);
  } else {
    // The page as its search marked it, whatever was searched since.
    std::string page;
    const int anchors =
        location.query == nullptr
            ? 0
            : Index().ComposeHitPage(location.recordIndex, page, *location.query, location.scopeMode);
    const ReaderPageFile which = resultFile_.File();
    const QString path = page.empty() ? QString() : Write(which, page);
    if (!path.isEmpty()) {
      // The file just written is now on screen. Flipping sends the next result page to the other
      // file.
      resultFile_.Flip();
      resultLocation_ = location;
      ShowResultFile(path, anchors, location.recordIndex);
    }
  }
  restoring_ = false;
}

bool CReaderState::OpenInCatalog(int32_t recordIndex) {
  const CatalogPosition position = FindCatalogPosition(Catalog(), recordIndex);
  if (position.record == 0) return false;
  // The view is redrawn only when another document is on screen, so a result page of that same
  // document stays with its hit marks.
  OpenPage(position.record, position.page, shownDocument_ != recordIndex);
  emit catalogPositionChanged(position.record);
  return true;
}

bool CReaderState::ShowHitPage(int32_t recordIndex) { return ShowHitPage(member_, recordIndex); }

bool CReaderState::ShowHitPage(int member, int32_t recordIndex) {
  if (!SelectMember(member)) return false;
  // The file is chosen before composing, and Flip follows only a successful write. A failed
  // attempt leaves the file on screen untouched.
  const ReaderPageFile which = resultFile_.File();
  CTiming::Begin("hit page");
  std::string page;
  const int anchors = search_.ComposeResultPage(Index(), member, recordIndex, page);
  CTiming::Mark("composed");
  // Damage is reported even when the page could not be composed.
  if (const std::u16string damage = search_.TakeDamageMessage(Index()); !damage.empty()) {
    emit damageFound(QString::fromStdU16String(damage));
  }
  // A page that cannot be composed or written leaves the view and the hit
  // state as they were.
  if (page.empty()) return false;
  const QString path = Write(which, page);
  if (path.isEmpty()) return false;
  CTiming::Mark("written");
  resultFile_.Flip();
  // Must be set before ResultLocation, which takes its query from search_.QueryFor(resultMember_).
  resultMember_ = member;
  resultLocation_ = ResultLocation(recordIndex);
  ShowResultFile(path, anchors, recordIndex);
  return true;
}

void CReaderState::ShowResultFile(const QString& path, int anchors, int32_t recordIndex) {
  hitsOnPage_ = anchors;
  currentHit_ = 0;
  shownDocument_ = recordIndex;
  resultDocument_ = recordIndex;
  showsResultPage_ = true;
  currentResultFile_ = path;
  // A page of unknown document (-1) is shown but kept out of the history.
  if (recordIndex >= 0) Visit(resultLocation_);
  emit navigateRequested(path + QString::fromStdString(HitFragment(0)));
  emit hitsChanged(currentHit_, hitsOnPage_);
  // Runs last, after the hit state is set, so the volume and page follow the document now on
  // screen.
  FollowShownDocument();
}

void CReaderState::FollowShownDocument() {
  // The page commands, the slider and the page box describe the page on
  // screen: a hit page stands at its own volume and page, so that 次の頁
  // goes on from it and not from the catalog page shown before it.
  const CatalogPosition position = FindCatalogPosition(Catalog(), shownDocument_);
  if (position.record == 0) return;
  // An unchanged position returns early, avoiding a repeated pageChanged. OpenPage with show false
  // leaves the result page on screen.
  if (position.record == currentRecord_ && position.page == currentPageNumber_) return;
  OpenPage(position.record, position.page, false);
}

void CReaderState::GoToHit(int hit) {
  // The result page may be another member's than the volume shown since.
  if (resultDocument_ >= 0) SelectMember(resultMember_);
  currentHit_ = hit;
  if (resultDocument_ >= 0) shownDocument_ = resultDocument_;
  // Coming back from a catalog page is a page shown again.
  if (!showsResultPage_ && resultDocument_ >= 0) Visit(resultLocation_);
  showsResultPage_ = true;
  emit navigateRequested(currentResultFile_ + QString::fromStdString(HitFragment(currentHit_)));
  emit hitsChanged(currentHit_, hitsOnPage_);
  FollowShownDocument();
}

// Only the current hit is reset. hitsOnPage_ keeps the anchor count of the page on screen.
void CReaderState::ResetCurrentHit() {
  currentHit_ = 0;
  emit hitsChanged(currentHit_, hitsOnPage_);
}
