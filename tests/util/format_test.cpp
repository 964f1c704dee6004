/*
 * Pins the exact text that the formatting helpers produce for numbers, padded columns, durations
 * and plural endings. The append helpers write onto a string the caller already holds, so several
 * tests start from existing text and check that it survives. Rounding to the even digit, shown
 * first for plain numbers, returns in the durations, and the code point count is what the padding
 * widths are measured in.
 */
#include "util/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace scan_report {
namespace {

using namespace std::string_view_literals;

// Starts from an empty string, so the result is just what appendFixed added.
std::string fixed(double value, int decimals) {
  std::string out;
  appendFixed(out, value, decimals);
  return out;
}

// A value such as 0.125 is stored exactly, so at two places it is a true half and goes to the even
// 0.12, while 1.0005 is stored slightly below its decimal spelling and gives 1.000. The sign
// survives rounding to zero, as in -0. NaN drops its sign, infinity always shows one, and neither
// takes decimals. The literal 9007199254740993.0 is no double, so it has already become its even
// neighbour before the call.
TEST(AppendFixed, RoundsTheExactBinaryValueWithHalvesToEven) {
  const struct {
    double value;
    int decimals;
    const char* printed;
  } cases[] = {
      {0.0, 0, "0"},
      {0.0, 1, "0.0"},
      {-0.0, 1, "-0.0"},
      {1.0, 1, "1.0"},
      // Exact halves go to the even digit.
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {-0.5, 0, "-0"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {0.25, 1, "0.2"},
      {0.75, 1, "0.8"},
      // Not halves in binary: the exact value decides.
      {0.05, 1, "0.1"},  // slightly above 0.05
      {0.35, 1, "0.3"},  // slightly below 0.35
      {1.0005, 3, "1.000"},
      {-0.05, 1, "-0.1"},
      {-0.4, 0, "-0"},
      {59.5, 0, "60"},
      {1e-7, 1, "0.0"},
      {123.456, 1, "123.5"},
      {9007199254740993.0, 0, "9007199254740992"},
      {std::numeric_limits<double>::quiet_NaN(), 1, "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), 0, "NaN"},
      {std::numeric_limits<double>::infinity(), 1, "+Inf"},
      {-std::numeric_limits<double>::infinity(), 0, "-Inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.value, c.decimals), c.printed) << c.value << " with " << c.decimals;
  }
}

TEST(AppendFixed, PrintsEveryDigitOfHugeValues) {
  EXPECT_EQ(fixed(1e300, 0),
            "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786"
            "3713750804478640437044438328838781769425232353604305756447921847867069828483872009265"
            "7580373783023379478809005936895323497079994508111903896764088007465274278014249457925"
            "8788820056842838115669472196386865459400540160");
  const std::string max = fixed(std::numeric_limits<double>::max(), 1);
  // The largest double has 309 digits before the point; the point and one decimal make 311.
  EXPECT_EQ(max.size(), 311u);
  EXPECT_EQ(max.substr(0, 6), "179769");
  EXPECT_EQ(max.substr(max.size() - 2), ".0");
  // Precision past the stack buffer still prints the whole value.
  const std::string tiny = fixed(std::numeric_limits<double>::denorm_min(), 1100);
  // One leading zero, the point and 1100 decimals make 1102 characters.
  EXPECT_EQ(tiny.size(), 1102u);
  EXPECT_EQ(tiny.substr(0, 6), "0.0000");
  // Decimal place n stands at index n + 1, after the zero and the point, so place 324 is index
  // 325.
  EXPECT_EQ(tiny.substr(325, 4), "4940");  // 4.940656...e-324: first digit at place 324
}

TEST(AppendFixed, AppendsToExistingText) {
  std::string out = "rate ";
  appendFixed(out, 16.9, 1);
  appendBool(out, true);
  appendBool(out, false);
  // The smallest value has no positive counterpart in int64_t, so it catches code that negates
  // first and prints the digits afterwards.
  appendInt(out, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(out, "rate 16.9truefalse-9223372036854775808");
}

// The sv suffix keeps the length of the literal, so the two NUL bytes are counted instead of
// ending the text. A valid sequence counts once however long it is: the seven bytes of the fifth
// row are one three-byte and one four-byte character.
TEST(CodePointCount, CountsCharactersAndEachInvalidByte) {
  const struct {
    std::string_view text;
    size_t count;
  } cases[] = {
      {""sv, 0},
      {"abc"sv, 3},
      {"\0\0"sv, 2},
      {"caf\xC3\xA9"sv, 4},
      {"\xE3\x80\x80\xF0\x9F\x98\x80"sv, 2},
      {"\xFF\xFE"sv, 2},
      {"\xC3"sv, 1},
      {"a\xE3\x80"sv, 3},     // truncated: each byte counts
      {"\xED\xA0\x80"sv, 3},  // surrogate: each byte counts
      {"\xC0\xAF!"sv, 3},     // overlong: each byte counts
      {"\x80\xC3\xA9\x80"sv, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codePointCount(c.text), c.count) << testing::PrintToString(std::string(c.text));
  }
}

// Width is compared with code points, not bytes: the five bytes ending in C3 A9 are four
// characters, so width 6 adds two spaces. Invalid bytes count singly, so a, E3, 80 make three and
// width 4 adds one.
TEST(AppendPadded, PadsToAMinimumWidthInCodePoints) {
  const struct {
    std::string_view text;
    size_t width;
    bool leftAlign;
    std::string_view padded;
  } cases[] = {
      {"ab"sv, 5, true, "ab   "sv},
      {"ab"sv, 5, false, "   ab"sv},
      {"abcdef"sv, 3, true, "abcdef"sv},  // never cut
      {"abcdef"sv, 3, false, "abcdef"sv},
      {""sv, 2, true, "  "sv},
      {"ab"sv, 0, false, "ab"sv},
      {"caf\xC3\xA9"sv, 6, true, "caf\xC3\xA9  "sv},
      {"\xE6\x9D\xB1\xE4\xBA\xAC"sv, 4, false, "  \xE6\x9D\xB1\xE4\xBA\xAC"sv},
      {"\xFF\xFE"sv, 4, true, "\xFF\xFE  "sv},
      {"a\xE3\x80"sv, 4, false, " a\xE3\x80"sv},
  };
  for (const auto& c : cases) {
    // Appends after existing text, which must stay as it was.
    std::string out = "|";
    appendPadded(out, c.text, c.width, c.leftAlign);
    // Stops the test on failure, because the comparison below skips this first character.
    ASSERT_EQ(out.front(), '|');
    EXPECT_EQ(std::string_view(out).substr(1), c.padded)
        << testing::PrintToString(std::string(c.text));
  }
}

// The minus sign takes part in the width: -7 is two characters, so width 3 adds one space.
TEST(AppendIntPadded, RightAlignsWithoutCutting) {
  const struct {
    int64_t value;
    size_t width;
    const char* padded;
  } cases[] = {
      {7, 3, "  7"},   {-7, 3, " -7"},
      {123, 3, "123"}, {12345, 3, "12345"},
      {0, 1, "0"},     {std::numeric_limits<int64_t>::min(), 2, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendIntPadded(out, c.value, c.width);
    EXPECT_EQ(out, c.padded);
  }
}

// The unit is chosen before rounding, which is why 59.5 seconds reads 60 seconds and 23 hours 59
// minutes reads 24.0 hours. Days are cut, not rounded: 47 hours 59 minutes is still 1 day.
// Negative durations stay in seconds whatever their size, so minus one hour is -3600 seconds.
TEST(FormatDuration, PicksTheUnitAndRounds) {
  // The constants are int64_t because one minute, 60,000,000,000 nanoseconds, is already past a
  // 32-bit int.
  constexpr int64_t kSecond = 1'000'000'000;
  constexpr int64_t kMinute = 60 * kSecond;
  constexpr int64_t kHour = 60 * kMinute;
  const struct {
    int64_t nanos;
    const char* text;
  } cases[] = {
      {0, "0 seconds"},
      {1, "0 seconds"},
      {kSecond, "1 seconds"},
      {kSecond / 2, "0 seconds"},  // half to even
      {3 * kSecond / 2, "2 seconds"},
      {59 * kSecond + kSecond / 2, "60 seconds"},
      {kMinute - 1, "60 seconds"},
      {kMinute, "1.0 minutes"},
      {kMinute + 15 * kSecond, "1.2 minutes"},  // 1.25: an exact half, to even
      {kMinute + 45 * kSecond, "1.8 minutes"},  // 1.75: an exact half, to even
      {kMinute + 9 * kSecond, "1.1 minutes"},   // 1.15 in binary lies below the half
      {kMinute + 21 * kSecond, "1.4 minutes"},  // 1.35 in binary lies above the half
      {59 * kMinute + 59 * kSecond, "60.0 minutes"},
      {kHour, "1.0 hours"},
      {90 * kMinute, "1.5 hours"},
      {23 * kHour + 59 * kMinute, "24.0 hours"},
      {24 * kHour, "1 day"},
      {47 * kHour + 59 * kMinute, "1 day"},
      {48 * kHour, "2 days"},
      {365 * 24 * kHour, "365 days"},
      {-90 * kSecond, "-90 seconds"},
      {-kSecond * 4 / 10, "-0 seconds"},
      {-kSecond / 2, "-0 seconds"},
      {-kSecond * 3 / 2, "-2 seconds"},
      {-kHour, "-3600 seconds"},
      {std::numeric_limits<int64_t>::max(), "106751 days"},
      {std::numeric_limits<int64_t>::min(), "-9223372037 seconds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDuration(c.nanos), c.text) << c.nanos;
  }
}

TEST(Pluralize, IsEmptyOnlyForOne) {
  EXPECT_EQ(pluralize(1), "");
  // Each element is spelled as int64_t because the loop's braced list needs a single element type.
  for (int64_t n : {int64_t{0}, int64_t{2}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(pluralize(n), "s") << n;
  }
}

}  // namespace
}  // namespace scan_report
