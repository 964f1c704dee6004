// JSON string literals for the exports. Every text from the database is
// hostile until escaped for where it goes; these helpers are the one place that
// escapes for JSON.
//
// appendJsonString appends `text` as a JSON string literal (with its quotes):
// '"' and '\' are escaped, control characters below 0x20 become \n, \t, \r,
// \b, \f or \u00XX, and every other byte is copied as it stands (loaded texts
// are valid UTF-8 already). The result is valid RFC 8259 JSON.
#pragma once

#include <string>
#include <string_view>

namespace scan_report {

void appendJsonString(std::string& out, std::string_view text);

}  // namespace scan_report
