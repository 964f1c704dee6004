// HTML escaping for the report page. Every text from the database is hostile
// until escaped for where it goes; these helpers are the one place that
// escapes for HTML.
//
// appendHtmlText appends `text` so that it reads back as the same characters
// in element content and in a double- or single-quoted attribute value, and
// can never end the element, the attribute or a surrounding raw-text element
// such as <noscript>: '&', '<', '>', '"' and '\'' become &amp; &lt; &gt;
// &quot; &#39;. Line feeds and carriage returns become &#10; and &#13;, so the
// text stays on one source line and a carriage return is not folded into a
// line feed by the parser. A NUL byte, which HTML cannot carry, becomes U+FFFD
// (what a browser would show for it). Every other byte is copied unchanged
// (loaded texts are valid UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace scan_report {

void appendHtmlText(std::string& out, std::string_view text);

}  // namespace scan_report
