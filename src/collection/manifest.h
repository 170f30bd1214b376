// The files of a collection folder, named in one place: the reader, the
// search tool, the server and the builder take every name from here.
//
//   Index-fl.h, Index-fl.cnt        the document store (store/filelist.h)
//   Index{,_desc,_content}-idx.*    the full, annotation and main-text index
//                                   sets (index/index.cpp)
//   Index{,_desc,_content}-pair.*   each set's character pairs, optional
//   qel.dir                         the catalog (collection/catalog.cpp)
//   yitizi.txt                      the variant file (index/variants.cpp),
//                                   optional
//   Back.gif                        the page background
//   pagelabels.txt                  the pages' own names, optional
//                                   (collection/pagelabels.h)
//   morvane-build.txt               the build stamp (index/buildstamp.h)
//
// The outline file "qel.txt" is no part of a collection: the reader writes
// it elsewhere, on request.
#pragma once

#include <string>
#include <vector>

// Base name of the store and of the index sets.
inline constexpr char16_t kCollectionBaseName[] = u"Index";
inline constexpr char kCatalogFileName[] = "qel.dir";
inline constexpr char kOutlineFileName[] = "qel.txt";
inline constexpr char kVariantFileName[] = "yitizi.txt";
inline constexpr char kBackgroundFileName[] = "Back.gif";
inline constexpr char kPageLabelFileName[] = "pagelabels.txt";
inline constexpr char kBuildStampName[] = "morvane-build.txt";

// The builder stamps every collection folder it makes with the version of
// what it writes, in the build stamp's line "format N". Raise the version
// whenever the files a build makes from the same input change, so that a
// collection made by an older builder can be told apart (it has an older
// stamp, or none: collections before version 2 were not stamped). A
// collection of a newer version than this is refused when it is opened.
//   1  variant lists held each code point under its first group only
//   2  every group's list holds all of its members
//   3  even pages: the text in the wide plain first cell, the label in the
//      narrow ruled second cell
//   4  the character pairs of each index set, -pair.{h,m}
//   5  the pair files also list the triples of the most frequent pairs
//   6  the positions rule (index/positions.h) in its own stamp line,
//      "positions sections" by default: punctuation takes no position and
//      a heading begins after a gap; "positions specified" (--positions
//      specified) writes the positions of version 5
//   7  "file SIZE CHECKSUM NAME" lines after them: every other file of the
//      folder with its size and XXH3-64 checksum (index/buildstamp.h)
//   8  the pair files list the pairs of frequent characters only, and
//      those characters' skip samples (pair version 3, index/pairset.h)
// The stamp is "key value" lines; readers pass over keys they do not know.
inline constexpr int kCollectionFormatVersion = 8;

// The store's two files, "Index-fl.h" and "Index-fl.cnt".
std::string StoreHeaderFileName();
std::string StoreContentFileName();

// Every file name a collection folder may hold, in the order listed above.
std::vector<std::string> CollectionFileNames();
