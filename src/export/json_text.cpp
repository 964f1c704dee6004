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

// Which bytes need attention: 0 none, 1 always escaped, 2 escaped in a script.
constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 0x20; ++b) table[b] = 1;
  table['"'] = 1;
  table['\\'] = 1;
  table['<'] = 2;
  table['>'] = 2;
  table['&'] = 2;
  table[0xE2] = 2;  // first byte of U+2028 and U+2029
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

// Whether none of the eight bytes of `word` needs escaping in a document, so
// long runs of plain text are passed over a word at a time.
constexpr bool plainInDocument(uint64_t word) {
  using namespace byte_words;
  return (below(word, 0x20) | equalTo(word, '"') | equalTo(word, '\\')) == 0;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text, JsonContext context) {
  const bool script = context == JsonContext::kScript;
  out.push_back('"');
  size_t plainFrom = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!script) {
      for (uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        if (!plainInDocument(word)) break;
      }
      if (i == text.size()) break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned char cls = kByteClass[byte];
    if (cls == 0 || (cls == 2 && !script)) continue;
    if (byte == 0xE2) {
      // U+2028 is E2 80 A8 and U+2029 is E2 80 A9; any other E2 sequence is
      // copied as it stands.
      if (i + 2 >= text.size() || static_cast<unsigned char>(text[i + 1]) != 0x80) continue;
      const auto last = static_cast<unsigned char>(text[i + 2]);
      if (last != 0xA8 && last != 0xA9) continue;
      out.append(text, plainFrom, i - plainFrom);
      appendUnicodeEscape(out, last == 0xA8 ? 0x2028 : 0x2029);
      i += 2;
      plainFrom = i + 1;
      continue;
    }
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
