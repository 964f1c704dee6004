// How single fields and whole records are written: when quotes are needed,
// how quotes inside are doubled, and how fields and records are separated.
#include "export/csv_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "export/csv_quote_scan.h"

namespace scan_report {
namespace {

using namespace std::string_literals;

struct QuotingCase {
  std::string field;
  std::string written;
};

TEST(CsvField, QuotesExactlyWhereAReaderWouldMisreadTheField) {
  const QuotingCase cases[] = {
      // Empty and plain fields stay as they are.
      {"", ""},
      {"plain", "plain"},
      {"a;b", "a;b"},
      {"it's", "it's"},
      {"trailing ", "trailing "},
      {"in side", "in side"},
      {"-5", "-5"},
      {"nul\0byte"s, "nul\0byte"s},
      // Separators, quotes and line breaks anywhere.
      {"Acme, Inc.", "\"Acme, Inc.\""},
      {",", "\",\""},
      {"AX \"Pro\" 24", "\"AX \"\"Pro\"\" 24\""},
      {"\"", "\"\"\"\""},
      {"\"\"", "\"\"\"\"\"\""},
      {"end\"", "\"end\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {"a\r\nb", "\"a\r\nb\""},
      // Long fields are scanned eight bytes at a time: the byte that forces
      // quotes may sit in any word or in the tail, and high bytes never do.
      {"0123456789abcdef,", "\"0123456789abcdef,\""},
      {"01234567\"89", "\"01234567\"\"89\""},
      {"0123456\r", "\"0123456\r\""},
      {"0123456789abcdefghij\nk", "\"0123456789abcdefghij\nk\""},
      {"\xAC\xA2\x8D\x8A\xAC\xA2\x8D\x8A\xFF\x80", "\xAC\xA2\x8D\x8A\xAC\xA2\x8D\x8A\xFF\x80"},
      {"+-./+-./!#\x0B\x0C\x0E\x09()", "+-./+-./!#\x0B\x0C\x0E\x09()"},
      // A leading white-space character from the set, ASCII or not.
      {" lead", "\" lead\""},
      {"   ", "\"   \""},
      {"\tx", "\"\tx\""},
      {"\vx", "\"\vx\""},
      {"\fx", "\"\fx\""},
      {"\xC2\x85x", "\"\xC2\x85x\""},          // U+0085
      {"\xC2\xA0SN", "\"\xC2\xA0SN\""},        // U+00A0
      {"\xE1\x9A\x80x", "\"\xE1\x9A\x80x\""},  // U+1680
      {"\xE2\x80\x80x", "\"\xE2\x80\x80x\""},  // U+2000
      {"\xE2\x80\x8Ax", "\"\xE2\x80\x8Ax\""},  // U+200A
      {"\xE2\x80\xA8x", "\"\xE2\x80\xA8x\""},  // U+2028
      {"\xE2\x80\xA9x", "\"\xE2\x80\xA9x\""},  // U+2029
      {"\xE2\x80\xAFx", "\"\xE2\x80\xAFx\""},  // U+202F
      {"\xE2\x81\x9Fx", "\"\xE2\x81\x9Fx\""},  // U+205F
      {"\xE3\x80\x80x", "\"\xE3\x80\x80x\""},  // U+3000
      // Look-alikes that are not white space, and white space not in front.
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // U+200B
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // U+FEFF
      {"\x1Fx", "\x1Fx"},
      {"x\xC2\xA0", "x\xC2\xA0"},
      // Bytes that do not decode are not white space.
      {"\xA0x", "\xA0x"},
      {"\xC2", "\xC2"},
      {"\xE3\x80", "\xE3\x80"},
      {"\xC0\xA0x", "\xC0\xA0x"},
      // Exactly backslash and full stop, and nothing close to it.
      {"\\.", "\"\\.\""},
      {"\\.x", "\\.x"},
      {"x\\.", "x\\."},
      {"\\", "\\"},
      {"./", "./"},
  };
  for (const QuotingCase& c : cases) {
    std::string out = "<";
    appendCsvField(out, c.field);
    EXPECT_EQ(out, "<" + c.written) << "field: " << c.field;
    EXPECT_EQ(csvFieldNeedsQuotes(c.field), c.written != c.field) << "field: " << c.field;
  }
}

// Every byte value, wherever in a field of any length up to past two vector
// loads it stands: a comma, a double quote, a carriage return or a line feed
// quotes the field anywhere, leading white space only at the start, and
// nothing else does (the bytes of other texts' UTF-8 included). The byte
// table, each form of the scan and the whole test answer as written here.
TEST(CsvField, QuotingByteAtEveryOffset) {
  using Scan = bool (*)(const char*, size_t);
  std::vector<std::pair<const char*, Scan>> scans = {{"bytes", holdsQuoteForcingByteInBytes}};
#ifdef __SSE2__
  scans.emplace_back("vectors", holdsQuoteForcingByteInVectors);
#endif
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    const bool forcing = byte == ',' || byte == '"' || byte == '\r' || byte == '\n';
    const bool leadingWhiteSpace = byte == ' ' || (byte >= '\t' && byte <= '\r');
    EXPECT_EQ(csvByteForcesQuotes(byte), forcing) << "byte " << value;
    for (size_t length = 1; length <= 40; ++length) {
      for (size_t offset = 0; offset < length; ++offset) {
        std::string field(length, 'a');
        field[offset] = static_cast<char>(byte);
        const bool expected = forcing || (offset == 0 && leadingWhiteSpace);
        ASSERT_EQ(csvFieldNeedsQuotes(field), expected)
            << "byte " << value << " at " << offset << " of " << length;
        // Only the field's own bytes are looked at: the byte just past it,
        // in the same storage, forces nothing.
        const std::string withNext = field + ",";
        for (const auto& [name, scan] : scans) {
          ASSERT_EQ(scan(withNext.data(), length), forcing)
              << name << ": byte " << value << " at " << offset << " of " << length;
        }
      }
    }
  }
}

// With the formula guard, a spreadsheet sees these fields as text: the
// apostrophe goes in front, then the field is quoted by the usual rule.
TEST(CsvField, FormulaGuardPrefixesFieldsASpreadsheetWouldEvaluate) {
  const QuotingCase cases[] = {
      {"=HYPERLINK(\"http://x.test/\",\"open\")",
       "\"'=HYPERLINK(\"\"http://x.test/\"\",\"\"open\"\")\""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-2+3", "'-2+3"},
      {"-5", "'-5"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"=", "'="},
      {"=a,b", "\"'=a,b\""},
      // Behind the apostrophe a tab no longer leads, so it needs no quotes;
      // a carriage return still does.
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {"\r\n", "\"'\r\n\""},
      // Anything else is written as without the guard.
      {"", ""},
      {"a=b", "a=b"},
      {"'=already", "'=already"},
      {" =1", "\" =1\""},
      {"\xC2\xA0=1", "\"\xC2\xA0=1\""},
      {"\xEF\xBC\x9Dx", "\xEF\xBC\x9Dx"},  // a full-width equals sign
      {"\\.", "\"\\.\""},
      {"10.0.0.1", "10.0.0.1"},
  };
  const CsvOptions guard{.guardFormulas = true};
  for (const QuotingCase& c : cases) {
    std::string guarded = "<", plain = "<";
    appendCsvField(guarded, c.field, guard);
    appendCsvField(plain, c.field, CsvOptions{});
    EXPECT_EQ(guarded, "<" + c.written) << "field: " << c.field;
    EXPECT_EQ(csvFieldLooksLikeFormula(c.field), guarded != plain) << "field: " << c.field;
  }
}

TEST(CsvRecord, FormulaGuardLeavesIntegersAlone) {
  CsvRecord record(CsvOptions{.guardFormulas = true});
  record.addField("-x");
  record.addInt(-3);
  record.addField("+y");
  EXPECT_EQ(record.finish(), "'-x,-3,'+y\n");
}

TEST(CsvRecord, JoinsFieldsWithCommasAndEndsWithALineFeed) {
  CsvRecord record;
  record.addField("a");
  record.addField("");
  record.addField("b,c");
  record.addInt(-3);
  record.addInt(std::numeric_limits<int64_t>::min());
  record.addInt(0);
  record.addField("");
  EXPECT_EQ(record.finish(), "a,,\"b,c\",-3,-9223372036854775808,0,\n");

  record.clear();
  record.addField("");
  EXPECT_EQ(record.finish(), "\n");

  record.clear();
  record.addInt(std::numeric_limits<int64_t>::max());
  record.addField("x\ny");
  EXPECT_EQ(record.finish(), "9223372036854775807,\"x\ny\"\n");
}

}  // namespace
}  // namespace scan_report
