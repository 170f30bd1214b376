// Text written into HTML or XML: the four characters that would end it or
// start markup, as character references. Everything else (UTF-8 or not)
// passes as it stands.
#pragma once

#include <string>
#include <string_view>

// Appends text with &, <, > and " written as &amp; &lt; &gt; &quot;.
void AppendHtmlEscaped(std::string& out, std::string_view text);
