// The markup a composed page gives a hit, spelled out for expected pages.
#pragma once

#include <cstdio>
#include <string>

inline const std::string kHitStart = "<b style='color:red;background:#D9D9D9;'>";
inline const std::string kHitEnd = "</b>";

// The anchor before the hit numbered number ("<a name="0007"></a>").
inline std::string Anchor(int number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "<a name=\"%04d\"></a>", number);
  return buffer;
}

// A marked literal: its anchor, then the highlighted bytes.
inline std::string Lit(int number, const std::string& bytes) {
  return Anchor(number) + kHitStart + bytes + kHitEnd;
}
