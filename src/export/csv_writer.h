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
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace scan_report {

// True when `field` has to be written inside double quotes.
bool csvFieldNeedsQuotes(std::string_view field);

// Appends `field` to `out` as it stands in a record: quoted when needed.
void appendCsvField(std::string& out, std::string_view field);

// One record under construction. The record's buffer is kept between records,
// so building one allocates nothing once the buffer has grown to fit.
class CsvRecord {
 public:
  // Starts a new, empty record.
  void clear() {
    bytes_.clear();
    fields_ = 0;
  }

  void addField(std::string_view field) {
    separate();
    appendCsvField(bytes_, field);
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

  std::string bytes_;
  size_t fields_ = 0;
};

}  // namespace scan_report
