// JSON string literals for the exports. Every text from the database is
// hostile until escaped for where it goes; these helpers are the one place that
// escapes for JSON.
//
// appendJsonString appends `text` as a JSON string literal (with its quotes):
// '"' and '\' are escaped, control characters below 0x20 become \n, \t, \r,
// \b, \f or \u00XX, and every other byte is copied as it stands (loaded texts
// are valid UTF-8 already). The result is valid RFC 8259 JSON.
//
// With JsonContext::kScript the literal is also safe inside an HTML <script>
// element: '<', '>' and '&' become \u003c, \u003e and \u0026, and U+2028 and
// U+2029 become \u2028 and \u2029, so no text can close the element, open a
// comment or end a line for an old JavaScript parser. The value a JSON parser
// reads back is the same in both contexts.
#pragma once

#include <string>
#include <string_view>

namespace scan_report {

enum class JsonContext { kDocument, kScript };

void appendJsonString(std::string& out, std::string_view text,
                      JsonContext context = JsonContext::kDocument);

}  // namespace scan_report
