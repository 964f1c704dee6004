#include "export/csv_writer.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "export/csv_quote_scan.h"
#include "util/text.h"

namespace scan_report {
namespace {

bool holdsByteThatForcesQuotes(std::string_view field) {
  return holdsQuoteForcingByte(field.data(), field.size());
}

bool beginsWithWhiteSpace(std::string_view field) {
  const auto first = static_cast<unsigned char>(field.front());
  // Most fields begin with an ASCII byte; only the rest need decoding.
  if (first < 0x80) return first == ' ' || (first >= '\t' && first <= '\r');
  return isWhiteSpace(decodeFirstChar(field).codePoint);
}

// Appends `field` with every double quote doubled.
void appendDoublingQuotes(std::string& out, std::string_view field) {
  while (!field.empty()) {
    const void* quote = std::memchr(field.data(), '"', field.size());
    if (quote == nullptr) break;
    const size_t upTo = static_cast<size_t>(static_cast<const char*>(quote) - field.data()) + 1;
    out.append(field.substr(0, upTo));
    out.push_back('"');
    field.remove_prefix(upTo);
  }
  out.append(field);
}

}  // namespace

bool csvByteForcesQuotes(unsigned char byte) { return kForcesQuotes[byte]; }

bool csvFieldLooksLikeFormula(std::string_view field) {
  if (field.empty()) return false;
  switch (field.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
    default:
      return false;
  }
}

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
  appendDoublingQuotes(out, field);
  out.push_back('"');
}

void appendFormulaGuardedCsvField(std::string& out, std::string_view field) {
  if (!csvFieldLooksLikeFormula(field)) {
    appendCsvField(out, field);
    return;
  }
  // Behind the apostrophe the field neither begins with white space nor is
  // backslash and full stop, so only the bytes it holds can call for quotes.
  if (!holdsByteThatForcesQuotes(field)) {
    out.push_back('\'');
    out.append(field);
    return;
  }
  out.append("\"'");
  appendDoublingQuotes(out, field);
  out.push_back('"');
}

}  // namespace scan_report
