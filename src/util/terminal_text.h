// Text made safe to show on a terminal. Device texts reach the report as the
// database holds them, and whoever answers a scan shapes them: an escape
// sequence in a system name could clear the screen, retitle the window or
// worse once printed. On a terminal every control character is therefore
// shown as '?'; the program applies this only where standard output (or
// standard error) is a terminal, so pipes and files keep every byte.
//
// Control characters here are exactly: the bytes 0x00 to 0x1F other than the
// line feed, the byte 0x7F, and the code points U+0080 to U+009F in their
// UTF-8 form (0xC2 followed by 0x80 to 0x9F). Each becomes one '?'. All other
// bytes, including bytes that are not valid UTF-8, stay as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scan_report {

// Rewrites `data[0, size)` in place with every control character replaced by
// '?' and returns the new size, which is never larger than `size`. A 0xC2 byte
// at the very end is kept: it forms a control character only with a following
// byte, so a caller that filters a text in pieces must not cut a piece right
// after 0xC2 (see splitForTerminal).
size_t makeTerminalSafe(char* data, size_t size);

// `text` with every control character replaced by '?'.
std::string terminalSafe(std::string_view text);

// The length of the first piece of `text` of at most `limit` bytes (limit >= 2)
// that can be filtered on its own: never cut between the two bytes of a
// control character U+0080 to U+009F.
size_t splitForTerminal(std::string_view text, size_t limit);

}  // namespace scan_report
