// The documents of the search tests' collection:
//   recordIndex 0..249 hold 漢 (0..99 also 典); 250..259 hold 字 in the main
//   text, 255..259 also in the annotations; 260 holds 乾; with birds, 261
//   holds 鳥 three times.
// Names "vol\0000.htm" ... carry the page numbers. 乾 干 亁 form one variant
// group (kSearchGroups).
#pragma once

#include <vector>

#include "support/collectionfixture.h"

inline const std::vector<VariantGroup> kSearchGroups = {{0x4E7E, 0x5E72, 0x4E81}};

std::vector<FixtureDocument> SearchDocuments(bool withBirds);
