#include "opencollection.h"

#include <sstream>

#include "collection/collection.h"
#include "support/messages.h"
#include "search.h"

namespace {

std::atomic<uint64_t> openedCollections{0};

// The collection's own background picture is small; anything larger is not
// served.
constexpr uint64_t kMostBackGifBytes = 1 << 20;

}  // namespace

std::unique_ptr<CollectionSlot> OpenCollection::OpenSlot(std::string& error) const {
  auto slot = std::make_unique<CollectionSlot>();
  std::string failure;
  for (int kind = 0; kind < 3; ++kind) {
    CIndex& index = slot->indexes[kind];
    index.SetFailureHook([&failure](const std::string& reason) {
      failure = std::string(kOpenFailureMessage) + " (" + reason + ")";
    });
    const bool opened = index.OpenIndex(path_, kCollectionBaseName, kind);
    index.SetFailureHook([](const std::string&) {});
    if (!opened) {
      error = failure;
      return nullptr;
    }
  }
  return slot;
}

std::shared_ptr<OpenCollection> OpenCollection::Open(const std::filesystem::path& folder, int slots,
                                                     std::string& error) {
  std::shared_ptr<OpenCollection> collection(new OpenCollection);
  if (!collection->folder_.Open(folder, error)) return nullptr;
  collection->path_ = folder;
  collection->mostSlots_ = std::max(slots, 1);
  // One slot now, the others when requests need them (Borrow).
  std::unique_ptr<CollectionSlot> slot = collection->OpenSlot(error);
  if (!slot) return nullptr;
  collection->free_.push_back(slot.get());
  collection->slots_.push_back(std::move(slot));
  CIndex& first = collection->slots_.front()->indexes[0];
  if (CollectionError format; !CheckCollectionFormat(first, format)) {
    error = DescribeCollectionError(folder, format);
    return nullptr;
  }
  if (!collection->catalog_.Load(first, folder)) {
    error = "cannot read the catalog " + (folder / kCatalogFileName).string();
    return nullptr;
  }
  std::ostringstream catalogJson;
  WriteCatalogJson(collection->catalog_, catalogJson);
  collection->catalogJson_ = catalogJson.str();
  std::string backError;
  if (!first.ReadCollectionFile(kBackgroundFileName, collection->backGif_, backError, kMostBackGifBytes)) {
    collection->backGif_.clear();
  }
  collection->recordCount_ = first.Store().GetRecordCount();
  collection->headerValue_ = first.GetHeaderValue();
  // Everything above was opened through the folder's path; it all belongs to
  // the folder held first only if the path still leads there.
  if (!collection->folder_.IsCurrent()) {
    error = folder.string() + ": replaced while it was being opened";
    return nullptr;
  }
  collection->generation_ = ++openedCollections;
  return collection;
}

OpenCollection::~OpenCollection() = default;

OpenCollection::Lease::~Lease() {
  if (slot_ != nullptr) owner_->GiveBack(slot_);
}

int OpenCollection::SlotCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(slots_.size());
}

OpenCollection::Lease OpenCollection::Borrow() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!free_.empty()) {
      CollectionSlot* slot = free_.back();
      free_.pop_back();
      return Lease(shared_from_this(), slot);
    }
    if (!openFailed_ && static_cast<int>(slots_.size()) + opening_ < mostSlots_) {
      // Opened outside the lock: the other requests go on meanwhile.
      ++opening_;
      lock.unlock();
      std::string error;
      std::unique_ptr<CollectionSlot> slot = OpenSlot(error);
      // After a rebuild the path leads to another folder: a slot opened
      // there does not belong to this collection.
      const bool ours = slot != nullptr && folder_.IsCurrent();
      lock.lock();
      --opening_;
      if (ours) {
        CollectionSlot* opened = slot.get();
        slots_.push_back(std::move(slot));
        return Lease(shared_from_this(), opened);
      }
      openFailed_ = true;
      continue;
    }
    returned_.wait(lock);
  }
}

void OpenCollection::GiveBack(CollectionSlot* slot) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(slot);
  }
  returned_.notify_one();
}

CollectionWatch::CollectionWatch(std::filesystem::path folder, int slots, std::string& error)
    : folder_(std::move(folder)), slots_(slots) {
  current_ = OpenCollection::Open(folder_, slots_, error);
}

CollectionWatch::~CollectionWatch() {
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

std::shared_ptr<OpenCollection> CollectionWatch::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

bool CollectionWatch::Refresh() {
  std::lock_guard refreshing(refreshing_);
  const std::shared_ptr<OpenCollection> current = Current();
  if (current && current->IsCurrent()) return false;
  std::string error;
  std::shared_ptr<OpenCollection> fresh = OpenCollection::Open(folder_, slots_, error);
  if (!fresh) {
    // Between the two renames of a rebuild the folder is missing for a
    // moment: the old collection serves on, and the next check tries again.
    lastError_ = error;
    return false;
  }
  std::lock_guard lock(mutex_);
  current_ = std::move(fresh);
  return true;
}

void CollectionWatch::Start(std::chrono::milliseconds interval) {
  watcher_ = std::thread([this, interval] {
    std::unique_lock lock(stopMutex_);
    while (!stop_.wait_for(lock, interval, [this] { return stopping_; })) {
      lock.unlock();
      Refresh();
      lock.lock();
    }
  });
}
