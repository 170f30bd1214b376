// The marks a hit page puts around a hit, byte for byte (hit marking's rules
// are in hitmarker.cpp).
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kHitStart = "<b style='color:red;background:#D9D9D9;'>";
inline constexpr std::string_view kHitEnd = "</b>";
static_assert(kHitStart.size() == 41);

// Anchors are numbered 0..9999.
inline constexpr int kAnchorLimit = 10000;

// Appends the anchor <a name="NNNN"></a> with the counter's number and
// advances the counter, unless the counter lies outside 0..9999.
void AppendHitAnchor(std::string& out, int& anchorCounter);
