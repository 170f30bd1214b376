// The collection source: JSON Lines, one page per line (the format is
// written down in source.cpp and in docs/source-format.md).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class Progress;

// One run of a paragraph: main text or an annotation (UTF-8).
struct SourceRun {
  std::string text;
  bool annotation = false;
};

// A heading (one main-text run) or a paragraph.
struct SourceParagraph {
  bool heading = false;
  std::vector<SourceRun> runs;
};

struct SourcePage {
  std::string title;  // UTF-8
  std::vector<SourceParagraph> body;
  int pageNumber = 0;
  int64_t line = 0;  // line of the source file, for messages
};

struct SourceVolume {
  std::string name;
  std::vector<SourcePage> pages;
};

struct SourceBook {
  std::string name;
  std::vector<SourceVolume> volumes;
};

struct SourceCategory {
  std::string name;
  std::vector<SourceBook> books;
};

// Largest page number (the catalog keeps page numbers in 16 bits).
inline constexpr int kMaxPageNumber = 65535;

// Reads a whole source. False with a message naming the line when the source
// breaks the format or a per-line limit (name length, page numbers).
bool ReadSource(std::istream& in, std::vector<SourceCategory>& categories, std::string& error,
                Progress* progress = nullptr);

// Number of catalog records the source needs (categories + books + volumes).
size_t CatalogRecordCount(const std::vector<SourceCategory>& categories);
