/*
 * Builds the CSS and scripts that draw a page in the reading modes, and a script-free version of
 * the same for a page's raw HTML. ReadingStyleSheet joins fixed CSS pieces according to the
 * layers. ReadingLayersScript places that sheet, and a regex class built from kPunctuation, into a
 * JavaScript template that adopts the sheet and, when punctuation is hidden, wraps punctuation
 * runs in spans of kPunctuationClass. PageWithLayers does the same wrapping on UTF-8 bytes through
 * WrapPunctuation. The C++ test IsEditorialPunctuation and the script's regex both take their
 * characters from kPunctuation.
 */
#include "views/readinglayers.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace {

// An inclusive range of code points; a single character has first equal to last.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// Sorted, not overlapping.
constexpr CodeRange kPunctuation[] = {
    {U'!', U'"'},            // ! "
    {U'\'', U')'},           // ' ( )
    {U',', U','},            // ,
    {U'.', U'.'},            // .
    {U':', U';'},            // : ;
    {U'?', U'?'},            // ?
    {U'[', U'['},            // [
    {U']', U']'},            // ]
    {U'\u00B7', U'\u00B7'},  // · middle dot (book and chapter names)
    {U'\u2010', U'\u2027'},  // dashes, quotes, ‥ … ‧
    {U'\u2E3A', U'\u2E3B'},  // two- and three-em dashes
    {U'\u3001', U'\u3002'},  // 、。
    {U'\u3008', U'\u3011'},  // 〈〉《》「」『』【】
    {U'\u3014', U'\u301F'},  // 〔〕〖〗〘〙〚〛〜〝〞〟
    {U'\u30FB', U'\u30FB'},  // ・
    {U'\uFE10', U'\uFE19'},  // vertical forms of ，、。：；！？…
    {U'\uFE30', U'\uFE6B'},  // vertical brackets, small forms
    {U'\uFF01', U'\uFF02'},  // ！＂
    {U'\uFF07', U'\uFF09'},  // ＇（）
    {U'\uFF0C', U'\uFF0C'},  // ，
    {U'\uFF0E', U'\uFF0E'},  // ．
    {U'\uFF1A', U'\uFF1B'},  // ：；
    {U'\uFF1F', U'\uFF1F'},  // ？
    {U'\uFF3B', U'\uFF3B'},  // ［
    {U'\uFF3D', U'\uFF3D'},  // ］
    {U'\uFF5B', U'\uFF5B'},  // ｛
    {U'\uFF5D', U'\uFF5D'},  // ｝
    {U'\uFF5F', U'\uFF65'},  // ｟｠｡｢｣､･
};

// The page frame: the label cell is the one with the ruled background
// picture, the text cell the other. In vertical writing the table's parts
// become blocks, and its row a flex line along the block axis (right to
// left) reversed, so that each cell keeps its side of the page: the label
// column stays on the left of odd pages and on the right of even ones, as
// on the two halves of a folded leaf. The cells keep the frame's height as
// their column length; the text cell grows to the left as its text needs,
// and the page scrolls sideways. Digits and Latin letters of the label
// stand upright.
constexpr char kVerticalSheet[] =
    "html{writing-mode:vertical-rl}"
    "table,tbody,tr,td{display:block}"
    "table{width:auto;height:auto}"
    "tr{display:flex;flex-direction:column-reverse}"
    "td{height:477px;width:auto}"
    "td:not([background]){min-width:450px}"
    "td[background]{width:80px;text-orientation:upright}";

// Hides annotation font elements outright; AnnotationHitCountScript counts anchors under the very
// same selector, so the two must change together.
constexpr char kHiddenAnnotationsSheet[] = "font[size=\"-1\"][color=\"#993366\"]{display:none}";

// A function expression with no call: ReadingLayersScript fills @RUNS@ and appends the (css, hide,
// cls) arguments. The sheet is kept on window so a later run replaces its rules instead of
// adopting a second sheet. The morvanePunct flag makes wrapping happen once per document; showing
// punctuation again is left to the sheet, which then no longer hides the spans. Text nodes are
// collected before any is replaced so the walker never walks a changing tree, and lastIndex is
// reset because the global regex carries its position from one string to the next.
constexpr char kLayersScript[] = R"JS((function (css, hide, cls) {
  var d = document;
  var sheet = window.morvaneSheet;
  if (!sheet) {
    sheet = window.morvaneSheet = new CSSStyleSheet();
    d.adoptedStyleSheets = d.adoptedStyleSheets.concat([sheet]);
  }
  sheet.replaceSync(css);
  function wrap() {
    if (window.morvanePunct || !d.body) return;
    window.morvanePunct = true;
    var runs = /[@RUNS@]+/g;
    var walker = d.createTreeWalker(d.body, NodeFilter.SHOW_TEXT, function (node) {
      var parent = node.parentNode ? node.parentNode.nodeName : '';
      return parent === 'STYLE' || parent === 'SCRIPT' || parent === 'TEXTAREA'
          ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
    });
    var texts = [];
    for (var n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
    texts.forEach(function (text) {
      var s = text.data, last = 0, parts = null, m;
      runs.lastIndex = 0;
      while ((m = runs.exec(s))) {
        parts = parts || d.createDocumentFragment();
        if (m.index > last) parts.appendChild(d.createTextNode(s.slice(last, m.index)));
        var span = d.createElement('span');
        span.className = cls;
        span.textContent = m[0];
        parts.appendChild(span);
        last = runs.lastIndex;
      }
      if (!parts) return;
      if (last < s.length) parts.appendChild(d.createTextNode(s.slice(last)));
      text.parentNode.replaceChild(parts, text);
    });
  }
  if (hide) {
    if (d.readyState === 'loading') d.addEventListener('DOMContentLoaded', wrap);
    else wrap();
  }
  // The view keeps the text of a selection from its last change: the same
  // ranges selected again make it the text now drawn, which a copy takes.
  var selection = window.getSelection();
  if (selection && selection.rangeCount) {
    var ranges = [];
    for (var i = 0; i < selection.rangeCount; ++i) ranges.push(selection.getRangeAt(i));
    selection.removeAllRanges();
    ranges.forEach(function (range) { selection.addRange(range); });
  }
  return true;
}))JS";

// '%04d' is filled in by HitIntoViewScript, so hit 7 looks up the anchor named '0007'. The mark is
// the anchor's next sibling if that is a B element, else its parent if that is one, else the
// anchor itself. A zero-sized box (for example, inside a hidden annotation) returns false without
// scrolling.
constexpr char kIntoViewScript[] = R"JS((function (name) {
  var anchor = document.getElementsByName(name)[0];
  if (!anchor) return false;
  var mark = anchor.nextElementSibling;
  if (!mark || mark.tagName !== 'B') mark = anchor.parentElement;
  if (!mark || mark.tagName !== 'B') mark = anchor;
  var r = mark.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return false;
  // The viewport less its scroll bars, also in quirks mode (our pages have
  // no doctype), where the body is the scrolling element.
  var view = document.scrollingElement || document.documentElement;
  if (r.left >= 0 && r.top >= 0 && r.right <= view.clientWidth && r.bottom <= view.clientHeight)
    return false;
  mark.scrollIntoView({block: 'center', inline: 'center'});
  return true;
})('%04d'))JS";

// A single-quoted script string holding text.
std::string Quoted(const std::string& text) {
  // Backslashes and single quotes get a backslash and newlines become \n, so the CSS can sit
  // inside a single-quoted script literal; for example a'b becomes 'a\'b'.
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return quoted + "'";
}

std::string RegexUnit(char32_t c) {
  char unit[8];
  std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
  return unit;
}

// The regular expression class of kPunctuation (every range lies in the
// basic plane).
std::string PunctuationClass() {
  std::string runs;
  for (const CodeRange& range : kPunctuation) {
    runs += RegexUnit(range.first);
    if (range.last != range.first) runs += "-" + RegexUnit(range.last);
  }
  return runs;
}

// The code point of the UTF-8 sequence at bytes[i] and its length; length 0
// for a byte that does not start a whole, shortest sequence.
char32_t DecodeAt(std::string_view bytes, size_t i, size_t& length) {
  // The caller must pass i < bytes.size(); the length check below guards the trail bytes only.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  const unsigned char lead = byte(0);
  // Leads C0 and C1 could only start overlong two-byte forms, and leads above F4 would exceed
  // 10FFFF, so all of these get length 0.
  length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
         : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                        : 0;
  if (length == 0 || i + length > bytes.size()) return length = 0, 0;
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
  // 、 (E3 80 81): 3, then 3<<6|0 = 0xC0, then 0xC0<<6|1 = 0x3001.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return length = 0, 0;
    c = (c << 6) | (byte(k) & 0x3F);
  }
  // Rejects overlong three- and four-byte forms and values past 10FFFF; overlong two-byte forms
  // were already excluded by the lead range.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
    return length = 0, 0;
  }
  return c;
}

// Only text is lowered, so the prefix must be given in lower case, as every name in kRawText is.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Wraps each run of editorial punctuation in the text of html.
std::string WrapPunctuation(std::string_view html) {
  // Contents of these elements are copied untouched: they are not drawn as text, or not drawn in
  // the body.
  static constexpr std::string_view kRawText[] = {"style", "script", "textarea", "title"};
  const std::string open = std::string("<span class=\"") + kPunctuationClass + "\">";
  std::string out;
  // The extra eighth is room for the span tags added around punctuation runs, so most pages need
  // no reallocation.
  out.reserve(html.size() + html.size() / 8);
  bool inRun = false;
  // Consecutive punctuation shares one span: 」。 becomes a single span holding both. Any tag,
  // reference, undecodable byte or other character closes the span.
  const auto endRun = [&] {
    if (inRun) out += "</span>";
    inRun = false;
  };
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '<') {
      endRun();
      const std::string_view rest = html.substr(i);
      size_t end = std::string_view::npos;
      if (rest.substr(0, 4) == "<!--") {
        // An unclosed comment or tag runs to the end of the input and is copied as it stands.
        end = html.find("-->", i + 4);
        end = end == std::string_view::npos ? html.size() : end + 3;
      } else {
        end = html.find('>', i);
        end = end == std::string_view::npos ? html.size() : end + 1;
        // A raw text element runs to its own end tag.
        for (const std::string_view name : kRawText) {
          if (StartsWithNoCase(rest.substr(1), name)) {
            // The name must be followed by '>', white space or '/': <title> matches, <titles> does
            // not. A tag that ends the input counts as followed by '>'.
            const char after = rest.size() > name.size() + 1 ? rest[name.size() + 1] : '>';
            if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '/') break;
            size_t close = end;
            while (close < html.size()) {
              close = html.find("</", close);
              if (close == std::string_view::npos) {
                close = html.size();
                break;
              }
              // Stops at the "</" of the matching end tag, so the element's raw content is copied
              // here and the end tag is copied as an ordinary tag on the next pass.
              if (StartsWithNoCase(html.substr(close + 2), name)) break;
              close += 2;
            }
            end = close;
            break;
          }
        }
      }
      out.append(html.substr(i, end - i));
      i = end;
      continue;
    }
    if (html[i] == '&') {
      // A character reference stays whole (its ';' is not the text's).
      size_t end = i + 1;
      // A name of at most 32 letters, digits and '#' closed by ';' is copied whole, so &#12289;
      // stays one unit and its ';' is never read as text punctuation.
      while (end < html.size() && end - i <= 32 &&
             (html[end] == '#' || (html[end] >= '0' && html[end] <= '9') ||
              (html[end] >= 'a' && html[end] <= 'z') || (html[end] >= 'A' && html[end] <= 'Z'))) {
        ++end;
      }
      if (end < html.size() && html[end] == ';' && end > i + 1) {
        endRun();
        out.append(html.substr(i, end + 1 - i));
        i = end + 1;
        continue;
      }
    }
    size_t length = 0;
    const char32_t c = DecodeAt(html, i, length);
    // Bytes that do not decode are copied one at a time, unwrapped.
    if (length == 0) {
      endRun();
      out.push_back(html[i++]);
      continue;
    }
    if (IsEditorialPunctuation(c)) {
      if (!inRun) out += open;
      inRun = true;
    } else {
      endRun();
    }
    out.append(html.substr(i, length));
    i += length;
  }
  endRun();
  return out;
}

}  // namespace

std::string PageWithLayers(std::string html, const ReadingLayers& layers) {
  // Default layers return the page unchanged, with no style element added.
  if (layers.IsDefault()) return html;
  // Wrapping is needed only when punctuation is hidden, since the spans exist only to be hidden.
  if (!layers.punctuation) html = WrapPunctuation(html);
  return "<style>" + ReadingStyleSheet(layers) + "</style>" + html;
}

bool IsEditorialPunctuation(char32_t c) {
  const auto* end = std::end(kPunctuation);
  // Finds the first range whose last is at least c, which relies on the table being sorted. For
  // U'、' (0x3001) that is {3001,3002}, which contains it. For '#' (0x23) it is {'\'',')'}, whose
  // first is above 0x23, so the answer is false.
  const auto* found =
      std::lower_bound(std::begin(kPunctuation), end, c,
                       [](const CodeRange& range, char32_t value) { return range.last < value; });
  return found != end && found->first <= c;
}

std::string ReadingStyleSheet(const ReadingLayers& layers) {
  std::string sheet;
  if (layers.vertical) sheet += kVerticalSheet;
  // With punctuation hidden, the spans carrying kPunctuationClass are hidden.
  if (!layers.punctuation) sheet += std::string(".") + kPunctuationClass + "{display:none}";
  if (!layers.annotations) sheet += kHiddenAnnotationsSheet;
  return sheet;
}

std::string ReadingLayersScript(const ReadingLayers& layers) {
  std::string script = kLayersScript;
  const std::string marker = "@RUNS@";
  // The template holds exactly one marker, inside the regex character class.
  script.replace(script.find(marker), marker.size(), PunctuationClass());
  // hide is the inverse of punctuation: the script wraps only when punctuation is hidden.
  script += "(" + Quoted(ReadingStyleSheet(layers)) + ", " +
            (layers.punctuation ? "false" : "true") + ", " + Quoted(kPunctuationClass) + ")";
  return script;
}

// The label is copied into an attribute and the cell emptied, so the text shows only as ::before
// content; pre-line keeps the line breaks that innerText gives. The attribute check keeps a second
// run from reading the emptied cell and overwriting the label with nothing.
std::string LabelCellScript() {
  return R"JS((function () {
  var d = document;
  var sheet = new CSSStyleSheet();
  sheet.replaceSync('td[background]::before{content:attr(data-morvane-label);white-space:pre-line}');
  d.adoptedStyleSheets = d.adoptedStyleSheets.concat([sheet]);
  function move() {
    d.querySelectorAll('td[background]').forEach(function (cell) {
      if (cell.hasAttribute('data-morvane-label')) return;
      cell.setAttribute('data-morvane-label', cell.innerText);
      cell.textContent = '';
    });
  }
  if (d.readyState === 'loading') d.addEventListener('DOMContentLoaded', move);
  else move();
  return true;
})())JS";
}

std::string HitIntoViewScript(int hit) {
  // Clamping keeps the number to four digits. The printed script is then never longer than the
  // template, whose %04d already takes four characters.
  hit = std::clamp(hit, 0, 9999);
  char text[sizeof kIntoViewScript + 8];
  std::snprintf(text, sizeof text, kIntoViewScript, hit);
  return text;
}

std::string AnnotationHitCountScript() {
  // Evaluates to a number: the named anchors inside annotation font elements, matched by the
  // selector that kHiddenAnnotationsSheet hides.
  return "document.querySelectorAll('font[size=\"-1\"][color=\"#993366\"] a[name]').length";
}
