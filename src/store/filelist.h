// CFileList: the collection's document store (a header of fixed-size records
// and a scrambled content file) and the composer of the reading page of a
// search hit. The file formats are written down in filelist.cpp; the page
// composer lives in composer.cpp and hit marking in hitmarker.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file/mappedfile.h"

// The one-byte constant every content byte is XORed with. Our builder writes
// the shipped files with it; it is defined here and nowhere else.
inline constexpr unsigned char kScrambleConstant = 0xA5;
// The store's two files are base + these.
inline constexpr char16_t kStoreHeaderSuffix[] = u"-fl.h";
inline constexpr char16_t kStoreContentSuffix[] = u"-fl.cnt";

// One part of a parsed page: 0 title, 1 first cell, 2 second cell.
struct HTMLNode {
  std::string text;
};

// One run of a cell: kind 0 main text, 1 annotation.
struct FilterItem {
  std::string text;
  int kind = 0;
};

// One literal piece of a query word (see hitmarker.cpp for the kinds).
struct Seg {
  int kind = 0;
  std::string bytes;
  int count = 0;
};

class CFileList {
 public:
  CFileList();
  ~CFileList();
  CFileList(const CFileList&) = delete;
  CFileList& operator=(const CFileList&) = delete;

  // Opens directory/base + "-fl.h" and directory/base + "-fl.cnt".
  bool Open(const std::filesystem::path& directory, std::u16string_view base);
  // The same inside a held folder (the index opens the store this way).
  bool Open(const CFolder& folder, std::u16string_view base);
  void Close();
  bool IsOpen() const { return open_; }
  // Why the last Open or read failed ("<file>: <cause>").
  const std::string& LastError() const { return lastError_; }

  int32_t GetHeaderValue() const { return headerValue_; }
  int32_t GetNameWidth() const { return nameWidth_; }
  // Number of whole records in the header file; 0 when closed.
  int32_t GetRecordCount() const;

  bool GetDocumentLength(int32_t recordIndex, uint32_t& length);
  // On true, buffer holds exactly the record's descrambled document.
  bool ReadDocument(int32_t recordIndex, std::string& buffer);
  // The record's name field up to its first NUL.
  bool GetRecordName(int32_t recordIndex, std::string& name);
  // The names of many records at once (any order, repeats allowed): names[i]
  // is the name of recordIndexes[i]. The header is read in large pieces
  // instead of one read per record. False, with names emptied, when a
  // recordIndex is out of range or the header cannot be read.
  bool GetRecordNames(const std::vector<uint32_t>& recordIndexes, std::vector<std::string>& names);
  // Calls visit(i, name) for each recordIndexes[i] in turn, i ascending,
  // without copying the names: name is valid during the call only. The
  // header is read in the same large pieces, each starting at the first
  // record the piece before does not hold, so ascending records (a hit
  // list's order) read each piece once; other orders work but read more. A
  // record outside the store, or one that cannot be read, is visited with an
  // empty name.
  void VisitRecordNames(std::span<const uint32_t> recordIndexes,
                        const std::function<void(size_t, std::string_view)>& visit);
  bool FindByNumber(int32_t start, int32_t number, int32_t& found);

  // The reading page of a record with every hit of the query marked; returns
  // the number of hit anchors written.
  int ComposePage(int32_t recordIndex, std::string& page, std::u16string_view query, int scopeMode);
  // The same for query words given as UTF-8, in order (empty and repeated
  // words are passed over); an empty list composes nothing.
  int ComposePage(int32_t recordIndex, std::string& page, const std::vector<std::string>& words,
                  int scopeMode);
  // ComposePage without the frame: the three parts of the composed page,
  // the place of the marked one among them, the page's parity and the
  // number of anchors; false (nothing changed) when there is nothing to
  // compose.
  struct ComposedParts {
    std::vector<HTMLNode> nodes;
    size_t marked = 1;
    int parity = 0;
    int anchors = 0;
  };
  bool ComposeParts(int32_t recordIndex, const std::vector<std::string>& words, int scopeMode,
                    ComposedParts& parts);
  // The same of the record's stored page read already (ReadDocument), so that
  // a caller that checks the page first reads it once.
  bool ComposeParts(int32_t recordIndex, std::string_view document,
                    const std::vector<std::string>& words, int scopeMode, ComposedParts& parts);
  // The composed page of three parts: the frame of its parity around them.
  static void FramePage(const ComposedParts& parts, std::string& page);

  // Steps of ComposePage, public for tests and benchmarks.
  static void BuildPage(std::string_view document, std::string& page, std::string_view word,
                        int parity, int scopeMode, int& anchorCounter);
  static void ParsePage(std::string_view document, std::vector<HTMLNode>& nodes);
  static void SplitAnnotations(const HTMLNode& node, std::vector<FilterItem>& items);
  static void MarkHits(std::string_view item, std::string_view word, std::string& out,
                       int& anchorCounter);
  static void SplitPattern(std::string_view word, std::vector<Seg>& segs);
  static void SplitWildcards(std::string_view piece, std::vector<Seg>& segs);

  // The document number read from a record name; false when it has none.
  static bool DocumentNumberOfName(std::string_view name, int32_t& number);
  // The parity cell selector of a document number (0 even, 1 odd).
  static int ParityOfNumber(int32_t number);

 private:
  bool open_ = false;
  int32_t nameWidth_ = 100;
  int32_t headerValue_ = 0;
  unsigned char reserved_[260] = {};
  CMappedFile header_;
  CMappedFile content_;
  std::string lastError_;

  bool OpenFiles(const CFolder& folder, std::u16string_view base);
  bool Fail(std::string reason);
  bool CheckRecord(int32_t recordIndex);
  // Sizes of the two files when they were opened (the store never writes them).
  int64_t headerSize_ = 0;
  int64_t contentSize_ = 0;
};
