// The steps every morvane-search run takes before and after its query, shared
// by the collection and the library search: the keyword and refinements read
// from the command line, and the damage told after the output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "index/index.h"
#include "index/query.h"
#include "search.h"

inline constexpr char kProgram[] = "morvane-search: ";

// The keyword as the reader searches it: the words joined with one space,
// every U+3000 turned into a space. False (with the exit status) when it
// cannot be searched.
bool PrepareKeyword(const std::vector<std::string>& words, std::u16string& keyword, int& status,
                    std::ostream& err);
// The refinement words of the command line (--not, --not-part-of) as the
// query takes them. False (with the exit status) when one cannot be searched.
bool PrepareRefinements(const SearchRequest& request, QueryRefinements& refinements, int& status,
                        std::ostream& err);
// After the output: the damage the index found on the way, one line per
// file, and the status that tells of it.
int ReportDamage(const CIndex& index, int status, std::ostream& err);
