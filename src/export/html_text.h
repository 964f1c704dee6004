// HTML escaping for the report page. Every text from the database is hostile
// until escaped for where it goes; these helpers are the one place that
// escapes for HTML.
//
// appendHtmlText appends `text` so that it reads back as the same characters
// in element content and in a double- or single-quoted attribute value, can
// never end the element, the attribute or a surrounding raw-text element such
// as <noscript>, and leaves the page valid HTML whatever the bytes are:
//   - '&', '<', '>', '"' and '\'' become &amp; &lt; &gt; &quot; &#39;;
//   - each C0 control character (U+0000 to U+001F, line breaks and tab
//     included) becomes its visible symbol from the Control Pictures block
//     (U+2400 to U+241F), and DEL becomes U+2421, so the text stays on one
//     source line and shows what it holds;
//   - a C1 control character (U+0080 to U+009F), a noncharacter (U+FDD0 to
//     U+FDEF and the last two code points of every plane) and each byte that
//     does not belong to a valid UTF-8 sequence become U+FFFD, since HTML has
//     no place for them (file names, unlike loaded texts, may be any bytes);
//   - every other character is copied unchanged.
// No numeric character reference other than &#39; is ever written.
//
// appendHtmlIsolated does the same inside U+2068 and U+2069 (first-strong
// isolate and its end), for the places where no <bdi> element may stand
// (<title>, SVG text): a bidirectional override inside the text then cannot
// reorder what follows it.
#pragma once

#include <string>
#include <string_view>

namespace scan_report {

void appendHtmlText(std::string& out, std::string_view text);

void appendHtmlIsolated(std::string& out, std::string_view text);

}  // namespace scan_report
