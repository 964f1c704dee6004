/*
 * Checks number rendering at three levels: the text itself, the length computed from a double, and
 * the length computed from a scanned literal. A table fixes the expected texts; the later tests
 * then take renderNumber as the reference for the two length functions. Their random inputs come
 * from generators with fixed seeds, so a failure repeats on the next run.
 */
#include "model/snmp_rendering.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace scan_report {
namespace {

// The decimal exponent picks the form: 123456 has exponent 5 and stays plain, 1e6 has 6 and does
// not; 0.00012 has -4 and stays plain, 0.000012 has -5 and becomes 1.2e-05.
TEST(RenderNumber, ShortestDigitsPlainBetweenExponentsMinusFourAndFive) {
  struct Case {
    double number;
    const char* text;
  };
  const Case cases[] = {
      {42, "42"},
      {123456, "123456"},
      {1e6, "1e+06"},
      {1234567, "1.234567e+06"},
      {1e-5, "1e-05"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.000012, "1.2e-05"},
      {0.0, "0"},
      {-0.0, "-0"},
      {-42, "-42"},
      {0.5, "0.5"},
      {12.5, "12.5"},
      {100, "100"},
      {100000, "100000"},
      {999999, "999999"},
      {999999.5, "999999.5"},
      {123456.7, "123456.7"},
      {9999995, "9.999995e+06"},
      {1.5e300, "1.5e+300"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {5e-324, "5e-324"},
      {-1e-7, "-1e-07"},
      {2.5e-5, "2.5e-05"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) {
    // Comparing texts instead of numbers lets the NaN row match and keeps -0 apart from 0.
    EXPECT_EQ(renderNumber(c.number), c.text) << c.text;
    EXPECT_EQ(renderedNumberLength(c.number), std::string(c.text).size()) << c.text;
  }
}

// The length has a shortcut for whole numbers; it must agree with the full
// rendering everywhere, including around the shortcut's edges.
TEST(RenderNumber, LengthAgreesWithRendering) {
  std::mt19937_64 random(12345);
  std::vector<double> numbers = {999999.0, 1e6, -999999.0, -1e6, 1e6 - 0.5, 0.1, 1e-4, 9.99e-5};
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns spread over the whole exponent range, subnormals included.
    numbers.push_back(std::bit_cast<double>(random()));
    // Whole numbers from -2000000 to 1999999, on both sides of the switch to exponents at one
    // million. The cast to signed comes before the subtraction, which would otherwise wrap.
    numbers.push_back(static_cast<double>(static_cast<int64_t>(random() % 4000000) - 2000000));
    numbers.push_back(static_cast<double>(random() % 2000000) / 1000.0);
  }
  for (double number : numbers) {
    EXPECT_EQ(renderedNumberLength(number), renderNumber(number).size()) << renderNumber(number);
  }
}

// The length read off a literal's digits must be the length of its double's
// rendering, for every literal it answers for; and it must answer for the
// literals SNMP data is full of.
TEST(RenderNumber, LiteralLengthAgreesWithTheDoublesRendering) {
  std::mt19937_64 random(2026);
  auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + random() % 10));
    return text;
  };
  std::vector<std::string> literals = {"0.27",     "67.2",   "258322412", "-0.5",      "1e6",
                                       "1000000",  "0.0001", "0.00001",   "120.500",   "1.5e300",
                                       "1e-300",   "9e301",  "-1e-301",   "0.1e-299",  "100e298",
                                       "123456.7", "0.0",    "-0",        "999999.99", "1E+2"};
  for (int i = 0; i < 50000; ++i) {
    // A whole part without leading zeros, an optional fraction and exponent.
    std::string text = random() % 4 == 0 ? "-" : "";
    if (random() % 5 == 0) {
      text.push_back('0');
    } else {
      text.push_back(static_cast<char>('1' + random() % 9));
      text.append(digits(static_cast<int>(random() % 12)));
    }
    // At least one digit follows the point, as the number syntax requires.
    if (random() % 2) text.append(".").append(digits(1 + static_cast<int>(random() % 8)));
    if (random() % 3 == 0) {
      // Exponents reach 319 either way, so some literals overflow a double and some underflow to
      // zero.
      text.append(random() % 2 ? "e" : "E-").append(std::to_string(random() % 320));
    }
    literals.push_back(text);
  }
  int answered = 0;
  for (const std::string& text : literals) {
    const char* p = text.data();
    NumberLiteral literal;
    ASSERT_TRUE(scanNumber(p, text.data() + text.size(), literal)) << text;
    double number;
    size_t length = 0;
    // A literal with no finite double must get no length either; number is not used on this path.
    if (!toDouble(literal, number)) {
      EXPECT_FALSE(renderedLiteralLength(literal, length)) << text;  // the reader refuses it
      continue;
    }
    // Declining to answer is allowed here; the count after the loop keeps it from happening too
    // often.
    if (!renderedLiteralLength(literal, length)) continue;
    ++answered;
    // The length is that of the rendering, not of the literal: 120.500 has seven characters but
    // renders as 120.5, so 5 is expected.
    EXPECT_EQ(length, renderNumber(number).size())
        << text << " renders as " << renderNumber(number);
  }
  // Of the 50020 literals, more than 30000 must be answered; without this, a function that always
  // declined would pass.
  EXPECT_GT(answered, 30000);
  // These must be answered, whatever the share above; only the answer is checked, not the length.
  for (const char* common : {"0.27", "67.2", "258322412", "-0.5", "120.500", "0", "-0.0e5"}) {
    const char* p = common;
    NumberLiteral literal;
    ASSERT_TRUE(scanNumber(p, common + std::string_view(common).size(), literal));
    size_t length = 0;
    EXPECT_TRUE(renderedLiteralLength(literal, length)) << common;
  }
}

}  // namespace
}  // namespace scan_report
