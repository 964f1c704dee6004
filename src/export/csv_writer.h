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

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/byte_words.h"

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
// so building one allocates nothing once the buffer has grown to fit. Fields
// are copied straight into room made ahead, where appending to a string cost
// more (-4.7 M instructions at 20,000 devices, one thread).
class CsvRecord {
 public:
  explicit CsvRecord(CsvOptions options = {}) : options_(options) {}

  // Starts a new, empty record.
  void clear() {
    used_ = 0;
    fields_ = 0;
  }

  void addField(std::string_view field) {
    if (!options_.guardFormulas && !csvFieldNeedsQuotes(field)) {
      char* at = separate(field.size());
      byte_words::copy(at, field.data(), field.size());
      used_ += field.size();
      return;
    }
    quoted_.clear();
    appendCsvField(quoted_, field, options_);
    char* at = separate(quoted_.size());
    byte_words::copy(at, quoted_.data(), quoted_.size());
    used_ += quoted_.size();
  }

  // A decimal integer never needs quotes, so it goes in as it is.
  void addInt(int64_t value) {
    constexpr size_t kMaxDigits = 20;  // "-9223372036854775808"
    char* at = separate(kMaxDigits);
    used_ = static_cast<size_t>(std::to_chars(at, at + kMaxDigits, value).ptr - bytes_.data());
  }

  // Ends the record with its line feed and returns all its bytes, valid until
  // the next change to the record.
  std::string_view finish() {
    *room(1) = '\n';
    ++used_;
    return {bytes_.data(), used_};
  }

 private:
  // Where `size` bytes can go after the record.
  char* room(size_t size) {
    if (bytes_.size() - used_ < size) bytes_.resize(std::max(bytes_.size() * 2, used_ + size));
    return bytes_.data() + used_;
  }
  // Puts the comma before every field but the first, and returns where a
  // field of at most `size` bytes goes.
  char* separate(size_t size) {
    char* at = room(size + 1);
    if (fields_++ > 0) {
      *at++ = ',';
      ++used_;
    }
    return at;
  }

  CsvOptions options_;
  std::string bytes_;  // the record in the first used_ bytes, then room
  size_t used_ = 0;
  size_t fields_ = 0;
  std::string quoted_;  // a field that needs quotes or a guard, as written
};

}  // namespace scan_report
