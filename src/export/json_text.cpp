#include "export/json_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/byte_words.h"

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

// The letter of the two-character escape of each byte that has one, else 0.
constexpr std::array<char, 0x60> kShortEscapes = [] {
  std::array<char, 0x60> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['\n'] = 'n';
  table['\t'] = 't';
  table['\r'] = 'r';
  table['\b'] = 'b';
  table['\f'] = 'f';
  return table;
}();

// Whether none of the eight bytes of `word` needs escaping, so long runs of
// plain text are passed over a word at a time.
constexpr bool plainText(uint64_t word) {
  using namespace byte_words;
  return (below(word, 0x20) | equalTo(word, '"') | equalTo(word, '\\')) == 0;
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
    if (byte < kShortEscapes.size() && kShortEscapes[byte] != 0) {
      const char escape[] = {'\\', kShortEscapes[byte]};
      out.append(escape, sizeof escape);
    } else {
      appendUnicodeEscape(out, byte);
    }
  }
  out.append(text, plainFrom, text.size() - plainFrom);
  out.push_back('"');
}

}  // namespace scan_report
