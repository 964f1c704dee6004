#include "export/csv_writer.h"

#include <array>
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
  for (char c : field) {
    if (kForcesQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return beginsWithWhiteSpace(field);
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
