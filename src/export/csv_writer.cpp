#include "export/csv_writer.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "util/text.h"

namespace scan_report {
namespace {

// The bytes that force quotes wherever they stand in a field.
constexpr std::array<bool, 256> kForcesQuotes = [] {
  std::array<bool, 256> table{};
  table[static_cast<unsigned char>(',')] = true;
  table[static_cast<unsigned char>('"')] = true;
  table[static_cast<unsigned char>('\r')] = true;
  table[static_cast<unsigned char>('\n')] = true;
  return table;
}();

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// Nonzero exactly when one of the eight bytes of `word` is zero.
constexpr uint64_t zeroByteIn(uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// Whether one of the eight bytes of `word` forces quotes. Scanning a word at a
// time keeps the scan, which every field of every record goes through, cheap.
constexpr bool forcesQuotes(uint64_t word) {
  return (zeroByteIn(word ^ (kOnes * ',')) | zeroByteIn(word ^ (kOnes * '"')) |
          zeroByteIn(word ^ (kOnes * '\r')) | zeroByteIn(word ^ (kOnes * '\n'))) != 0;
}

bool holdsByteThatForcesQuotes(std::string_view field) {
  const char* p = field.data();
  size_t left = field.size();
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (forcesQuotes(word)) return true;
  }
  for (; left > 0; ++p, --left) {
    if (kForcesQuotes[static_cast<unsigned char>(*p)]) return true;
  }
  return false;
}

bool beginsWithWhiteSpace(std::string_view field) {
  const auto first = static_cast<unsigned char>(field.front());
  // Most fields begin with an ASCII byte; only the rest need decoding.
  if (first < 0x80) return first == ' ' || (first >= '\t' && first <= '\r');
  return isWhiteSpace(decodeFirstChar(field).codePoint);
}

}  // namespace

bool csvFieldNeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  return holdsByteThatForcesQuotes(field) || beginsWithWhiteSpace(field);
}

void appendCsvField(std::string& out, std::string_view field) {
  if (!csvFieldNeedsQuotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  while (!field.empty()) {
    const void* quote = std::memchr(field.data(), '"', field.size());
    if (quote == nullptr) break;
    const size_t upTo = static_cast<size_t>(static_cast<const char*>(quote) - field.data()) + 1;
    out.append(field.substr(0, upTo));
    out.push_back('"');
    field.remove_prefix(upTo);
  }
  out.append(field);
  out.push_back('"');
}

}  // namespace scan_report
