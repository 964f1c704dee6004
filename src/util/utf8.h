// UTF-8 checks and encoding: the one place that knows which byte sequences
// are valid. The JSON reader repairs texts with it so that every loaded text
// is valid UTF-8, and the text helpers decode characters with it.
//
// A sequence is valid when it is the shortest encoding of a code point up to
// U+10FFFF that is not a surrogate. The reader turns each byte that is not part
// of a valid sequence into one U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scan_report::utf8 {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The longest UTF-8 sequence, in bytes.
inline constexpr size_t kMaxSequenceLength = 4;

// Length (2 to 4) of the valid multi-byte sequence that starts at `p`, or 0 when
// the bytes at `p` do not start one: a byte that cannot lead, a missing or bad
// continuation byte, an overlong form, an encoded surrogate or a code point
// above U+10FFFF. Reads nothing at or past `end`; `p < end`.
inline size_t validSequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  const size_t available = static_cast<size_t>(end - p);
  if (lead < 0xC2) return 0;  // ASCII, a continuation byte, or an overlong lead
  if (lead < 0xE0) return available >= 2 && isContinuation(p[1]) ? 2 : 0;
  if (lead < 0xF0) {
    if (available < 3) return 0;
    // E0 would be overlong below A0; ED would encode a surrogate from A0 on.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return p[1] >= low && p[1] <= high && isContinuation(p[2]) ? 3 : 0;
  }
  if (lead < 0xF5) {
    if (available < 4) return 0;
    // F0 would be overlong below 90; F4 would pass U+10FFFF from 90 on.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= low && p[1] <= high && isContinuation(p[2]) && isContinuation(p[3]) ? 4 : 0;
  }
  return 0;
}

// Appends the encoding of `codePoint`, which is at most U+10FFFF and not a
// surrogate.
inline void append(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace scan_report::utf8
