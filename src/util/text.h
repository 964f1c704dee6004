// Text helpers shared by deduplication, report and export.
//
// White space here is exactly: tab, LF, VT, FF, CR, blank, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000. Nothing else
// (U+200B and U+FEFF are not white space). Texts are UTF-8; a byte that does not
// start a valid sequence is never white space.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace scan_report {

bool isWhiteSpace(char32_t c);

// Decodes the first character of `text`. Returns the code point and its length
// in bytes; an invalid or truncated sequence gives U+FFFD with length 1.
// `text` must not be empty.
struct DecodedChar {
  char32_t codePoint;
  size_t length;
};
DecodedChar decodeFirstChar(std::string_view text);

// `text` without white space at either end.
std::string_view trimWhiteSpace(std::string_view text);

// The /24 subnet key "a.b.c.0/24" from the first three dot-separated pieces of
// `ip`, or "unknown" when `ip` has fewer than three pieces. Pieces are not
// checked to be numbers.
std::string extractSubnet(std::string_view ip);

// The leading portion of `ip` that the subnet key is built from: its first three pieces
// with their dots (the key is this plus ".0/24"), or nullopt where the key is
// "unknown". Lets callers count subnets without building texts.
std::optional<std::string_view> subnetPrefix(std::string_view ip);

// Line feeds and carriage returns become blanks, double quotes become single
// quotes, then white space is trimmed from both ends.
std::string cleanString(std::string_view s);
// The same, appended to `out` (for callers that reuse a buffer).
void appendCleanString(std::string& out, std::string_view s);

}  // namespace scan_report
