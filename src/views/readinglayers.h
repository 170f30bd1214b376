// The reading view's display modes, window-free: vertical writing (縦書き,
// columns from right to left) and the two layers that can be hidden, the
// editor's punctuation and the annotations. They are a matter of drawing
// only: the page file, its hit marks and anchors are the same bytes in every
// mode. The view applies them to each page it shows through a style sheet
// that a script of the application world adopts into the document as it is
// created (before the first paint), and to the page on screen when a mode
// changes.
//
// Hidden punctuation needs elements to hide: the script wraps each run of
// punctuation characters of the body's text in <span class="morvane-punct">
// when punctuation is hidden. Anchors and marks stay the elements they were,
// and text hidden with display:none is left out of a copied selection, so a
// copy takes what is shown.
#pragma once

#include <string>

struct ReadingLayers {
  bool vertical = false;    // 縦書き
  bool punctuation = true;  // 句読点を表示
  bool annotations = true;  // 注釈を表示

  bool operator==(const ReadingLayers&) const = default;
  // Horizontal with everything shown: pages are shown as they are.
  bool IsDefault() const { return *this == ReadingLayers{}; }
};

// Punctuation that editors add to classical texts: the CJK marks and
// brackets (、。「」『』《》〈〉【】〔〕…), full-width and ASCII sentence marks,
// quotes, dashes, ellipses and middle dots, and their vertical presentation
// forms. Characters of the text itself (〇, 々, 〃) and spaces are not.
bool IsEditorialPunctuation(char32_t c);

// The class of the elements that carry hidden punctuation.
inline constexpr char kPunctuationClass[] = "morvane-punct";

// The style sheet of the layers; empty for the default layers.
std::string ReadingStyleSheet(const ReadingLayers& layers);

// The script that applies the layers to a document: adopts the style sheet
// (replacing the one it adopted before) and, with punctuation hidden, wraps
// the punctuation once the body has been parsed. Runs in the application
// world, at document creation or on the page shown; returns true.
std::string ReadingLayersScript(const ReadingLayers& layers);

// A page's HTML (UTF-8) as it is drawn with the layers, for a browser that
// runs no script of ours: the style sheet in a <style> element ahead of the
// page, and with punctuation hidden each run of it in the text (outside
// tags, comments and the raw text of style, script, textarea and title)
// wrapped as the script wraps it. The default layers leave the page as it
// is; bytes that are not UTF-8 are passed on unchanged.
std::string PageWithLayers(std::string html, const ReadingLayers& layers);

// The script, run at every document's creation in every mode, that shows
// the label cell's text (the ruled cell with the volume's name and the page
// number) as generated content instead of text of the page, so that no
// selection, and so no copy of the text, takes it along.
std::string LabelCellScript();

// Scrolls the hit mark after anchor number hit (0..9999) into the middle of
// the view when it is not wholly inside it; returns true when it scrolled.
std::string HitIntoViewScript(int hit);

// Counts the hit anchors inside annotations of the page shown.
std::string AnnotationHitCountScript();
