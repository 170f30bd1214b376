// Prints a hit list as morvane-search shows it, as plain lines or as one JSON
// object, streamed: each result is written as it is formatted, through a
// buffer, without building a document tree first.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "index/query.h"
#include "views/spellingline.h"
#include "views/resultlist.h"

// Appends text as a JSON string (quotes included). Invalid UTF-8 sequences
// become U+FFFD, one per byte that starts no valid sequence.
void AppendJsonString(std::string_view text, std::string& out);

class HitWriter {
 public:
  HitWriter(std::ostream& out, bool json) : out_(out), json_(json) {}
  ~HitWriter() { Flush(); }
  HitWriter(const HitWriter&) = delete;
  HitWriter& operator=(const HitWriter&) = delete;

  // The opening of the JSON object: keyword, documents, places, spellings
  // (what a variant search searched: an array of {"term", "spelling",
  // "documents", "hits"}, empty without variants), then the results follow.
  // Plain output keeps the spellings' line (SpellingSummary) for End.
  void Begin(std::string_view keyword, uint64_t documents, uint64_t places, const Query& query,
             const SpellingReport& spellings);
  // One result without range (recordIndex, hits, name).
  void Add(uint32_t recordIndex, uint32_t hits, std::string_view name);
  // One result of a range search.
  void Add(const SearchNodeTag& entry, std::string_view name) { AddEntry(entry, name, {}, {}); }
  // One result of a library search: the member's folder name (JSON "member"
  // and the first column) and its name (JSON "collection"), then the fields
  // of a range search's result.
  void Add(const SearchNodeTag& entry, std::string_view name, std::string_view member,
           std::string_view collection) {
    AddEntry(entry, name, member, collection);
  }
  // The spellings' line when there is one and the summary line (plain), or
  // the end of the JSON object.
  void End(std::string_view summary);

 private:
  // The UTF-8 form of the catalog name last asked for: results of one
  // volume follow each other, so each name is converted about once a group.
  class LastName {
   public:
    const std::string& Of(const std::u16string& name);

   private:
    bool valid_ = false;
    std::u16string from_;
    std::string utf8_;
  };

  void AddEntry(const SearchNodeTag& entry, std::string_view name, std::string_view member,
                std::string_view collection);
  void Number(uint64_t value);
  void MaybeFlush() {
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Flush();

  static constexpr size_t kFlushSize = 1 << 16;
  std::ostream& out_;
  bool json_;
  bool first_ = true;
  std::string spellingLine_;
  std::string buffer_;
  LastName category_, book_, volume_;
};
