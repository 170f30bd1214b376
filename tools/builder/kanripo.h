// `morvane-build import-kanripo`: texts of the Kanseki Repository (Kanripo),
// each a folder of volume files in the "mandoku" plain-text form, converted
// into the collection source format. The mapping is written down in
// kanripo.cpp and docs/source-format.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "source.h"

struct KanripoFigures {
  uint64_t pages = 0;
  uint64_t volumes = 0;
  uint64_t books = 0;
  uint64_t characters = 0;
  uint64_t filesRead = 0;
  uint64_t bytesRead = 0;
};

// One volume file read: its properties and its pages (numbered from 1, each
// with its label and the file line it starts on).
struct KanripoVolume {
  std::string title;     // #+TITLE
  std::string edition;   // the first #+PROPERTY: BASEEDITION
  std::string category;  // the first #+PROPERTY: CAT
  std::vector<SourcePage> pages;
};

// Reads one volume file's bytes. fileName names the file in messages;
// volumeNumber is the NNN of its name (a page marker's "NNN-" is left out of
// the label when it is this number). Markup it does not know, but can pass
// over, goes into warnings ("FILE:LINE: ..."); a broken marker, a text that
// is not UTF-8 or not a Kanripo volume, and more pages than a volume holds
// are errors naming the file and line.
bool ReadKanripoVolume(std::string_view bytes, const std::string& fileName, int volumeNumber,
                       KanripoVolume& volume, std::vector<std::string>& warnings,
                       std::string& error);

// The classes of the catalogue's overview file ("KR1h" -> "經部・四書類"),
// read from the file or from a folder that holds it as README.org. False
// when the file cannot be read or names no class.
bool ReadKanripoCatalog(const std::filesystem::path& fileOrFolder,
                        std::map<std::string, std::string>& classes, std::string& error);

// Imports the texts of the folders (each one text, or a folder of texts) in
// catalogue order, writing source lines to out. catalog may be empty.
bool ImportKanripo(const std::vector<std::filesystem::path>& folders,
                   const std::filesystem::path& catalog, std::ostream& out,
                   KanripoFigures& figures, std::vector<std::string>& warnings,
                   std::string& error);
