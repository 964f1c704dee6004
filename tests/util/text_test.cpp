/*
 * Runs the text helpers over tables of input and expected result: which code points are white
 * space, how the first UTF-8 character is decoded, and how trimming, subnet keys and string
 * cleaning treat their input. The tests share no state, so they can run in any order. They do
 * depend on the same rules, though: the white space accepted in the first test is what the
 * trimming and cleaning rows expect to lose at the ends, and bytes refused by the decoder are kept
 * there.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace scan_report {
namespace {

using namespace std::string_view_literals;

TEST(IsWhiteSpace, MatchesExactlyTheListedCharacters) {
  // 0x2000, 0x2005 and 0x200A stand for the two ends and the middle of one run.
  const char32_t spaces[] = {U'\t',  U'\n',  U'\v',  U'\f',  U'\r',  U' ',   0x0085, 0x00A0, 0x1680,
                             0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // The cast to an integer makes a failure print the code point as a hex number.
  for (char32_t c : spaces) EXPECT_TRUE(isWhiteSpace(c)) << std::hex << uint32_t{c};

  // Mostly neighbours of accepted values, to catch a range that is off by one: 0x0008 and 0x000E
  // enclose tab to carriage return, 0x1FFF and 0x200B enclose the run from 0x2000.
  const char32_t others[] = {0x0000, 0x0008, 0x000E, 0x001C, 0x001F, U'a',   0x007F,
                             0x0084, 0x0086, 0x00A1, 0x180E, 0x1FFF, 0x200B, 0x200C,
                             0x2027, 0x202A, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0xFFFD};
  for (char32_t c : others) EXPECT_FALSE(isWhiteSpace(c)) << std::hex << uint32_t{c};
}

// Valid rows sit at the limits of each sequence length: 0x7F is the last one-byte character, 0x80
// the first of two bytes. For C2 A0, the low five bits of C2 give 2 and the low six of A0 give 32,
// so 2 * 64 + 32 = 0xA0. A refusal consumes just one byte, so a caller stepping by the length
// still reaches the valid C2 A0 at the end of the last row.
TEST(DecodeFirstChar, DecodesValidAndRefusesInvalidSequences) {
  const struct {
    // The sv literals keep their full length, so a NUL byte inside a row counts as text instead of
    // ending it.
    std::string_view bytes;
    char32_t codePoint;
    size_t length;
  } cases[] = {
      {"a"sv, U'a', 1},
      {"\0x"sv, 0, 1},
      {"\x7F"sv, 0x7F, 1},
      {"\xC2\x80"sv, 0x80, 2},
      {"\xC2\xA0rest"sv, 0xA0, 2},
      {"\xDF\xBF"sv, 0x7FF, 2},
      {"\xE0\xA0\x80"sv, 0x800, 3},
      {"\xE3\x80\x80"sv, 0x3000, 3},
      {"\xED\x9F\xBF"sv, 0xD7FF, 3},
      {"\xEE\x80\x80"sv, 0xE000, 3},
      {"\xEF\xBB\xBF"sv, 0xFEFF, 3},
      {"\xF0\x90\x80\x80"sv, 0x10000, 4},
      {"\xF4\x8F\xBF\xBF"sv, 0x10FFFF, 4},
      // Refused: each gives U+FFFD and consumes one byte.
      {"\x80"sv, 0xFFFD, 1},                  // lone continuation byte
      {"\xC0\x80"sv, 0xFFFD, 1},              // overlong NUL
      {"\xC1\xBF"sv, 0xFFFD, 1},              // overlong
      {"\xE0\x9F\xBF"sv, 0xFFFD, 1},          // overlong three-byte
      {"\xF0\x8F\xBF\xBF"sv, 0xFFFD, 1},      // overlong four-byte
      {"\xED\xA0\x80"sv, 0xFFFD, 1},          // surrogate
      {"\xED\xBF\xBF"sv, 0xFFFD, 1},          // surrogate
      {"\xF4\x90\x80\x80"sv, 0xFFFD, 1},      // past U+10FFFF
      {"\xF5\x80\x80\x80"sv, 0xFFFD, 1},      // past U+10FFFF
      {"\xFF"sv, 0xFFFD, 1},                  // never valid
      {"\xC2"sv, 0xFFFD, 1},                  // truncated
      {"\xE3\x80"sv, 0xFFFD, 1},              // truncated
      {"\xF0\x90\x80"sv, 0xFFFD, 1},          // truncated
      {"\xE3\x80x"sv, 0xFFFD, 1},             // third byte not a continuation
      {"\xF0\x90\x80\xC2\xA0"sv, 0xFFFD, 1},  // fourth byte starts a new character
  };
  for (const auto& c : cases) {
    const DecodedChar d = decodeFirstChar(c.bytes);
    EXPECT_EQ(d.codePoint, c.codePoint) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(d.length, c.length) << testing::PrintToString(std::string(c.bytes));
  }
}

// Trimming at the end has to respect character boundaries: A0 closes the two-byte U+00A0 but is
// invalid alone, so it stays. In the row with several spaces after the letter, U+00A0, a blank and
// U+00A0 go in turn, leaving "a".
TEST(TrimWhiteSpace, TrimsTheListedSetAtBothEnds) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {""sv, ""sv},
      {" \t\n\v\f\r"sv, ""sv},
      {"  a b  "sv, "a b"sv},
      {"\xC2\xA0name\xE3\x80\x80"sv, "name"sv},                    // U+00A0 and U+3000
      {"\xC2\x85\xE1\x9A\x80x\xE2\x80\x8A\xE2\x80\xA8"sv, "x"sv},  // U+0085, U+1680, U+200A, U+2028
      {"\xE2\x80\xAFx\xE2\x81\x9F\xE2\x80\xA9"sv, "x"sv},          // U+202F, U+205F, U+2029
      {"\xE2\x80\x8Bx\xE2\x80\x8B"sv, "\xE2\x80\x8Bx\xE2\x80\x8B"sv},  // U+200B stays
      {"\xEF\xBB\xBFx\xEF\xBB\xBF"sv, "\xEF\xBB\xBFx\xEF\xBB\xBF"sv},  // U+FEFF stays
      {" a\xC2\xA0 \xC2\xA0"sv, "a"sv},
      {"\0 a \0"sv, "\0 a \0"sv},  // NUL is not white space
      // Invalid bytes are never white space, even when they end like a space.
      {" \xA0"sv, "\xA0"sv},
      {"\x80\x80\x80\x80 "sv, "\x80\x80\x80\x80"sv},
      {"x\xE3\x80"sv, "x\xE3\x80"sv},
      {"\xC2\xA0\xC2"sv, "\xC2"sv},
      // A valid space after an invalid lead byte is still trimmed.
      {"x\xF0\xE3\x80\x80"sv, "x\xF0"sv},
      {"\xE3\x80\x80\xE3\x80\x80"sv, ""sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed) << testing::PrintToString(std::string(c.text));
  }
}

// Only dots divide the text, and pieces may be empty or not numeric. Two dots are enough: "10.1."
// has the pieces "10", "1" and an empty one, so its prefix is "10.1." and its key "10.1..0/24".
TEST(ExtractSubnet, KeysOnTheFirstThreePieces) {
  const struct {
    std::string_view ip;
    std::string_view key;
    // Empty exactly in the rows whose key is "unknown".
    std::optional<std::string_view> prefix;
  } cases[] = {
      {"10.1.2.3", "10.1.2.0/24", "10.1.2"},
      {"10.1.2", "10.1.2.0/24", "10.1.2"},
      {"10.1.2.3.4", "10.1.2.0/24", "10.1.2"},
      {"10..2.3", "10..2.0/24", "10..2"},
      {"..", "...0/24", ".."},
      {".1.2.3", ".1.2.0/24", ".1.2"},
      {"a.b.c.d", "a.b.c.0/24", "a.b.c"},
      {"::ffff:10.1.2.3", "::ffff:10.1.2.0/24", "::ffff:10.1.2"},
      {"::1", "unknown", std::nullopt},
      {"10.1", "unknown", std::nullopt},
      {"10.1.", "10.1..0/24", "10.1."},
      {".", "unknown", std::nullopt},
      {"", "unknown", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractSubnet(c.ip), c.key) << c.ip;
    EXPECT_EQ(subnetPrefix(c.ip), c.prefix) << c.ip;
  }
}

// In the first row the line breaks become blanks and the double quotes apostrophes; the blanks and
// the tab at the ends then go, leaving "a 'b'".
TEST(CleanString, ReplacesLineBreaksAndQuotesThenTrims) {
  const struct {
    std::string_view text;
    std::string_view cleaned;
  } cases[] = {
      {"\r\n  a \"b\"\t\n"sv, "a 'b'"sv},
      {"\n\r\n\r"sv, ""sv},
      {""sv, ""sv},
      {"a\nb\rc"sv, "a b c"sv},
      {"a  \t b"sv, "a  \t b"sv},  // inner runs and tabs stay
      {"\"quoted\""sv, "'quoted'"sv},
      {"\xE3\x80\x80x\r\n\xC2\xA0"sv, "x"sv},
      {"\xE2\x80\x8Bx"sv, "\xE2\x80\x8Bx"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanString(c.text), c.cleaned) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace scan_report
