// The bytes of one CSV record: fields joined by commas, the record ended by a
// lone line feed.
//
// A field is enclosed in double quotes when it is not empty and
//   - holds a comma, a double quote, a carriage return or a line feed, or
//   - begins with a white-space character (util/text.h's set; a byte that does
//     not start a valid UTF-8 sequence is not white space), or
//   - is exactly the two characters backslash and full stop.
// Inside quotes every double quote is doubled; all other bytes, line breaks
// included, are kept as they are. Every other field, and every empty field, is
// written unchanged. Integers are written in plain decimal.
//
// With CsvOptions::guardFormulas, a text field that begins with '=', '+', '-',
// '@', a tab or a carriage return is first given a leading apostrophe, so that
// a spreadsheet shows it as text instead of evaluating it as a formula; the
// quoting rule above then applies to the prefixed field. Integers are never
// prefixed: they are digits with at most a leading minus sign, which no
// spreadsheet evaluates as anything but a number.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace scan_report {

// How fields are written beyond the fixed quoting rule. The default writes
// the exact bytes that scripts reading the file rely on.
struct CsvOptions {
  bool guardFormulas = false;  // prefix formula-looking text fields with '
};

// True when `byte` forces quotes wherever it stands in a field (a comma, a
// double quote, a carriage return or a line feed).
bool csvByteForcesQuotes(unsigned char byte);

// True when `field` has to be written inside double quotes.
bool csvFieldNeedsQuotes(std::string_view field);

// True when a spreadsheet could take `field` for a formula: it begins with
// '=', '+', '-', '@', a tab or a carriage return.
bool csvFieldLooksLikeFormula(std::string_view field);

// Appends `field` to `out` as it stands in a record: quoted when needed.
void appendCsvField(std::string& out, std::string_view field);

// The same, with a leading apostrophe first when the field looks like a formula.
void appendFormulaGuardedCsvField(std::string& out, std::string_view field);

// Appends `field` as `options` ask.
inline void appendCsvField(std::string& out, std::string_view field, const CsvOptions& options) {
  if (options.guardFormulas) {
    appendFormulaGuardedCsvField(out, field);
  } else {
    appendCsvField(out, field);
  }
}

// One record under construction. The record's buffer is kept between records,
// so building one allocates nothing once the buffer has grown to fit.
class CsvRecord {
 public:
  explicit CsvRecord(CsvOptions options = {}) : options_(options) {}

  // Starts a new, empty record.
  void clear() {
    bytes_.clear();
    fields_ = 0;
  }

  void addField(std::string_view field) {
    separate();
    appendCsvField(bytes_, field, options_);
  }

  // A decimal integer never needs quotes, so it goes in as it is.
  void addInt(int64_t value) {
    separate();
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes_.append(digits, static_cast<size_t>(end - digits));
  }

  // Ends the record with its line feed and returns all its bytes, valid until
  // the next change to the record.
  std::string_view finish() {
    bytes_.push_back('\n');
    return bytes_;
  }

 private:
  void separate() {
    if (fields_++ > 0) bytes_.push_back(',');
  }

  CsvOptions options_;
  std::string bytes_;
  size_t fields_ = 0;
};

}  // namespace scan_report
