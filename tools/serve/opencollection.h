// The collection the server reads, shared by its worker threads.
//
// An index object is not safe for two threads at once (a search keeps its
// hit list and scratch space in it), so each open collection keeps a pool of
// slots, each with its own index objects for the three sets; a request
// borrows one slot for its duration. A slot holds some 24 open files, so
// slots are opened as requests need them, up to the number asked for: a
// library of many members served by many threads would otherwise hold
// members x threads x 24 files from the start (a desktop allows 1,024, or
// 256). All slots and the catalog of one collection read the same
// collection folder: the first thing opened holds it, and a slot or the
// collection is taken only if that folder is still the one at the path when
// it is open (a builder never puts a replaced folder back, so nothing opened
// in between can come from another one). A slot that cannot be opened (the
// folder replaced, no file handle left) is not tried again: the requests
// share the slots there are.
//
// A rebuild replaces the folder (the old one stays as DIR.old-N while it is
// held). A watcher notices it and opens the new collection beside the old;
// requests that began on the old one finish there, later ones get the new
// one, and the old one is let go (the builder can then remove it) when the
// last of them ends. While the new one cannot be opened (the builder is
// between two renames), the old one keeps serving.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collection/catalog.h"
#include "file/mappedfile.h"
#include "index/index.h"

class OpenCollection;

// The index objects one request works with.
struct CollectionSlot {
  CIndex indexes[3];  // by indexKind
};

class OpenCollection : public std::enable_shared_from_this<OpenCollection> {
 public:
  // Opens the collection at folder with slots index objects per set; null
  // with the reason.
  static std::shared_ptr<OpenCollection> Open(const std::filesystem::path& folder, int slots,
                                              std::string& error);
  ~OpenCollection();

  const CCatalog& Catalog() const { return catalog_; }
  // The catalog tree as morvane-search --catalog --json prints it, made once.
  const std::string& CatalogJson() const { return catalogJson_; }
  // The collection's own Back.gif, empty when it has none.
  const std::string& BackGif() const { return backGif_; }
  int32_t RecordCount() const { return recordCount_; }
  int32_t HeaderValue() const { return headerValue_; }
  // Whether the held folder is still the one at the path.
  bool IsCurrent() const { return folder_.IsCurrent(); }
  // Counts the collections opened so far; tests and the server's log tell
  // them apart by it.
  uint64_t Generation() const { return generation_; }

  // Slots opened so far: one at first, at most the number asked for.
  int SlotCount() const;

  // A borrowed slot, given back when the lease ends. Opens another while
  // every slot is lent and fewer than the number asked for are open; waits
  // otherwise (there are as many as worker threads, so only briefly).
  class Lease {
   public:
    Lease(std::shared_ptr<OpenCollection> owner, CollectionSlot* slot)
        : owner_(std::move(owner)), slot_(slot) {}
    Lease(Lease&& other) noexcept : owner_(std::move(other.owner_)), slot_(other.slot_) {
      other.slot_ = nullptr;
    }
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    CIndex& Index(int indexKind) { return slot_->indexes[indexKind]; }
    const OpenCollection& Collection() const { return *owner_; }

   private:
    std::shared_ptr<OpenCollection> owner_;
    CollectionSlot* slot_;
  };
  Lease Borrow();

 private:
  OpenCollection() = default;
  void GiveBack(CollectionSlot* slot);
  // A slot of the collection at path_; null with the reason.
  std::unique_ptr<CollectionSlot> OpenSlot(std::string& error) const;

  CFolder folder_;
  CCatalog catalog_;
  std::string catalogJson_;
  std::string backGif_;
  int32_t recordCount_ = 0;
  int32_t headerValue_ = 0;
  uint64_t generation_ = 0;
  std::filesystem::path path_;
  int mostSlots_ = 1;
  int opening_ = 0;          // slots being opened now
  bool openFailed_ = false;  // a slot did not open: no more are tried
  std::vector<std::unique_ptr<CollectionSlot>> slots_;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<CollectionSlot*> free_;
};

// The current collection of a folder, replaced when a rebuild is noticed.
class CollectionWatch {
 public:
  // Opens the collection; Current() is null when that failed (error says why).
  CollectionWatch(std::filesystem::path folder, int slots, std::string& error);
  ~CollectionWatch();
  CollectionWatch(const CollectionWatch&) = delete;
  CollectionWatch& operator=(const CollectionWatch&) = delete;

  std::shared_ptr<OpenCollection> Current() const;
  // Checks now whether the folder was replaced and opens the new collection
  // if so; true when the current collection changed.
  bool Refresh();
  // Starts checking every interval on a thread of its own, until destroyed.
  void Start(std::chrono::milliseconds interval);

 private:
  std::filesystem::path folder_;
  int slots_;
  mutable std::mutex mutex_;
  std::shared_ptr<OpenCollection> current_;
  std::mutex refreshing_;
  std::string lastError_;
  std::mutex stopMutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread watcher_;
};
