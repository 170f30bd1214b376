// The current hit on a result page: a script, run in the page's own world of
// the application, that gives the mark after the hit anchor NNNN its own look
// (white on dark red with a blue frame) and gives the mark it gave before its
// old look back. The page file itself is not changed.
#pragma once

#include <string>

// The script for anchor number hit (0..9999); it returns the anchor name when
// it marked something, else an empty text.
std::string CurrentHitScript(int hit);
