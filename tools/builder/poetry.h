// `morvane-build import-poetry`: the npm package chinese-poetry (its dist
// folder) converted into the collection source format. The mapping is
// written down in poetry.cpp and docs/source-format.md.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

struct ImportFigures {
  uint64_t pages = 0;
  uint64_t volumes = 0;
  uint64_t books = 0;
  uint64_t characters = 0;
  uint64_t filesRead = 0;
};

// Book names the importer knows, in collection order.
std::vector<std::string> PoetryBookNames();

// Writes the source lines for the books of the corpus. onlyBooks empty:
// every book; otherwise only the named books (an unknown name is an error).
bool ImportPoetry(const std::filesystem::path& corpus, const std::vector<std::string>& onlyBooks,
                  std::ostream& out, ImportFigures& figures, std::string& error);
