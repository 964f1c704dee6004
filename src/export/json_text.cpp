#include "export/json_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scan_report {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned value) {
  out.append("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

// The bytes that are escaped.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 0x20; ++b) table[b] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// Nonzero exactly when one of the eight bytes of `word` is below `limit`
// (at most 0x80).
constexpr uint64_t byteBelow(uint64_t word, uint64_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

// Whether none of the eight bytes of `word` needs escaping, so
// long runs of plain text are passed over a word at a time.
constexpr bool plainText(uint64_t word) {
  return (byteBelow(word, 0x20) | byteBelow(word ^ (kOnes * '"'), 1) |
          byteBelow(word ^ (kOnes * '\\'), 1)) == 0;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  size_t plainFrom = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    for (uint64_t word; i + 8 <= text.size(); i += 8) {
      std::memcpy(&word, text.data() + i, 8);
      if (!plainText(word)) break;
    }
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!kEscaped[byte]) continue;
    out.append(text, plainFrom, i - plainFrom);
    plainFrom = i + 1;
    switch (byte) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        appendUnicodeEscape(out, byte);
    }
  }
  out.append(text, plainFrom, text.size() - plainFrom);
  out.push_back('"');
}

}  // namespace scan_report
