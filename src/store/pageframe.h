// The fixed pieces of the reading-page frame and the annotation tags, byte for
// byte. The composer writes them around every composed page (its opening
// comment gives the page grammar); the collection builder writes stored pages
// in the same frame.
//
// The cell that holds the text is 450 pixels wide and plain; the cell that
// holds the label is 80 pixels wide on the ruled background. Odd pages hold
// the text in the second cell (label column on the left), even pages in the
// first (label column on the right), so each parity has its own middle
// pieces; head and tail are shared.
#pragma once

#include <string_view>

inline constexpr std::string_view kHeadPiece =
    "<html><head>\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=UTF-8\"><title>";
inline constexpr std::string_view kFirstMiddlePiece =
    "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 "
    "cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD "
    "height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">";
inline constexpr std::string_view kSecondMiddlePiece =
    "</TD>\t\t<TD height=477 width=450 vAlign=top align=\"center\">";
inline constexpr std::string_view kEvenFirstMiddlePiece =
    "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 "
    "cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD "
    "height=477 width=450 vAlign=top align=\"center\">";
inline constexpr std::string_view kEvenSecondMiddlePiece =
    "</TD>\t\t<TD height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">";
inline constexpr std::string_view kTailPiece =
    "</TD> \t\t</tr></table></div></div>\t\t</center></BODY></html>";

inline constexpr std::string_view kAnnotationStart = "<font size=-1 color=\"#993366\">";
inline constexpr std::string_view kAnnotationEnd = "</font>";
static_assert(kAnnotationStart.size() == 30);

// The middle pieces of a page whose text cell the parity selects (1: odd,
// the second cell; anything else: even, the first cell).
constexpr std::string_view FirstMiddlePiece(int parity) {
  return parity == 1 ? kFirstMiddlePiece : kEvenFirstMiddlePiece;
}
constexpr std::string_view SecondMiddlePiece(int parity) {
  return parity == 1 ? kSecondMiddlePiece : kEvenSecondMiddlePiece;
}
