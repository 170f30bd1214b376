// TermMatcher: the documents of one prepared term in an open index set, with
// their match counts. Private to the index.
//
// It puts a cursor on the postingList of each of the term's characters (of
// each neighbouring pair of characters, or triple where the set lists it, for
// a phrase in a set that has pair lists: pairset.h) and
// merges their ascending recordIndexes; in each document that every list
// holds it runs the term's in-document test: a term with one character counts
// the variableNumbers of its entry without decoding them (its matches are its
// positions); a phrase goes to the phrase matcher, A*B to the gap matcher,
// every other term to the group matcher. A phrase whose characters are all
// one key (不?不, 人人 without pair lists) walks that key's list once: its
// matches are the positions p of the first character with p + d in the same
// entry for the distance d of every other character, and an entry with
// fewer positions than the phrase has characters is passed undecoded. The
// scratch space lives in the matcher and is kept between terms.
//
// Damaged lists (a block outside the file, a chain entry beyond the chain
// table or a chain longer than the file has blocks, an entry without positions
// or whose positions run past their byte count, recordIndexes that do not
// ascend, pass the list's last document or lie at or beyond the store's
// record count, a stream that ends early): the list ends where the damage is
// found and the term is finished there; the document being read at that
// moment is not counted, documents counted before stay. Damaged() then tells
// that the term's documents may be incomplete, and which file holds the
// damaged list.
//
// MatchSpans finds every match as a MatchSpan as well, for proximity: there
// a term's matches are needed in every document it is tested in, and taking
// them in the same walk that lists the documents reads each list once (pair
// lists and their skip samples included) instead of walking the character
// lists a second time. Its counts are the numbers of spans, which are the
// counts Match gives.
#pragma once

#include <cstdint>
#include <vector>

#include "index/cursor.h"
#include "index/groupmatcher.h"
#include "index/matchspan.h"
#include "index/phrasematcher.h"

struct IndexSet;
struct QueryTerm;

// Takes a one-group term's matches document by document (TermMatcher::
// CountAligned) and says what the document counts.
class AlignedVisitor {
 public:
  virtual ~AlignedVisitor() = default;
  // aligned: the term's matches in document, ascending, count > 0; valid
  // during the call only. Returns the document's count (0: not listed).
  virtual uint32_t Visit(uint32_t document, const uint64_t* aligned, size_t count) = 0;
};

class TermMatcher {
 public:
  // Fills documents and counts (cleared first). False when the term can find
  // nothing: refused, without keyed characters, or with a character whose
  // list is empty or begins outside the file. With within (ascending), only
  // those documents are tested: the others' positions are passed over
  // undecoded, and the lists are left once the last of them is passed.
  bool Match(const QueryTerm& term, const IndexSet& set, std::vector<uint32_t>& documents,
             std::vector<uint32_t>& counts, const std::vector<uint32_t>* within = nullptr);
  // As Match, and document k's matches are spans[starts[k] .. starts[k +
  // 1]) (starts has documents.size() + 1 entries), numbered from 0 in each
  // document in the order found.
  bool MatchSpans(const QueryTerm& term, const IndexSet& set, std::vector<uint32_t>& documents,
                  std::vector<uint32_t>& counts, std::vector<uint32_t>& starts,
                  std::vector<MatchSpan>& spans, const std::vector<uint32_t>* within = nullptr);
  // As MatchSpans for a term of one group (no '*'), each match given by its
  // characters' shared alignedPosition (ascending in each document): eight
  // bytes a match, decoded in place where a list's positions are the
  // matches. False, with nothing found, for a term of several groups.
  bool MatchAligned(const QueryTerm& term, const IndexSet& set, std::vector<uint32_t>& documents,
                    std::vector<uint32_t>& counts, std::vector<uint32_t>& starts,
                    std::vector<uint64_t>& aligned, const std::vector<uint32_t>* within = nullptr);
  // As MatchAligned, with each document's matches handed to visitor as
  // they are found instead of kept: documents and counts list the
  // documents the visitor counts, with its counts. Proximity counts the
  // last term's pages so, without keeping its matches.
  bool CountAligned(const QueryTerm& term, const IndexSet& set, std::vector<uint32_t>& documents,
                    std::vector<uint32_t>& counts, AlignedVisitor& visitor,
                    const std::vector<uint32_t>* within = nullptr);
  // Whether the last Match found a damaged list (its documents may be
  // incomplete), and whether that list was one of the pair set's.
  bool Damaged() const { return damaged_; }
  bool DamageInPairs() const { return damageInPairs_; }

 private:
  enum class DocumentEnd { done, damaged };
  DocumentEnd MatchPhrase(uint32_t document);
  DocumentEnd MatchRepeated(uint32_t document);
  DocumentEnd MatchGroups(uint32_t document);
  // The document merge over the cursors, each started at its first entry;
  // documents says which documents are tested.
  template <typename Documents>
  void Walk(Documents& documents);
  void Add(uint32_t document, uint32_t matches);
  // With matches taken along: a match of a one-group term whose characters
  // share alignedPosition aligned.
  void AddSpan(uint64_t aligned);
  // The one-list walk's document: each position one match.
  bool SpansOfPositions(Cursor& cursor, uint32_t document);
  // Records damage in a cursor's list (the first one found is kept).
  void Damage(const Cursor& cursor);
  // Moves a cursor to its next entry; false when its list ends, recording
  // damage when it ends before its last document.
  bool Next(Cursor& cursor);
  bool damaged_ = false;
  bool damageInPairs_ = false;
  // Which lists the term's cursors read: a character's, or, for a phrase in
  // a set with character pairs, the pair or triple starting at a character.
  struct List {
    uint32_t character;  // index into the term's characters
    bool pairs;          // a list of the pair set, not of the character
    uint64_t entryKey;   // its pairKey or tripleKey
  };
  void PlanLists(const QueryTerm& term, const IndexSet& set);
  std::vector<List> lists_;
  // A one-group term of one key read through a single list (above): the
  // distance of every character after the first from the first.
  bool repeated_ = false;
  std::vector<uint64_t> repeatDistances_;
  std::vector<size_t> repeatAhead_;
  // The bits PostingReader::CountRepeats needs for those distances (0: the
  // largest is 64 or more).
  uint64_t repeatNeed_ = 0;

  const QueryTerm* term_ = nullptr;
  std::vector<uint32_t>* documents_ = nullptr;
  std::vector<uint32_t>* counts_ = nullptr;
  // MatchSpans and MatchAligned: the matches taken along (starts_ set).
  std::vector<uint32_t>* starts_ = nullptr;
  std::vector<MatchSpan>* spans_ = nullptr;
  std::vector<uint64_t>* alignedOut_ = nullptr;
  // CountAligned: alignedOut_ holds one document's matches at a time.
  AlignedVisitor* visitor_ = nullptr;
  std::vector<uint32_t> visitStarts_;
  std::vector<uint64_t> visitAligned_;
  // Lists a document with its count, or, with a visitor, with the count the
  // visitor gives for its matches.
  void Deliver(uint32_t document, const uint64_t* aligned, size_t count);
  size_t Collected() const;
  std::vector<Cursor> cursors_;
  std::vector<uint32_t> sizes_;
  std::vector<uint64_t> groupValues_;  // alignedPositions of every cursor in one document
  std::vector<PositionRun> runs_;
  PhraseMatcher phrase_;
  GroupMatcher groups_;
};
