#include "text/htmlescape.h"

void AppendHtmlEscaped(std::string& out, std::string_view text) {
  // Runs of bytes that need no escape are copied at once. (find_first_of
  // asks memchr once per byte of the text.)
  size_t from = 0;
  while (from < text.size()) {
    size_t end = from;
    while (end < text.size() && text[end] != '&' && text[end] != '<' && text[end] != '>' &&
           text[end] != '"') {
      ++end;
    }
    out.append(text.data() + from, end - from);
    if (end == text.size()) break;
    switch (text[end]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += "&quot;";
    }
    from = end + 1;
  }
}
