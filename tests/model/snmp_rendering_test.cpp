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
    numbers.push_back(std::bit_cast<double>(random()));
    numbers.push_back(static_cast<double>(static_cast<int64_t>(random() % 4000000) - 2000000));
    numbers.push_back(static_cast<double>(random() % 2000000) / 1000.0);
  }
  for (double number : numbers) {
    EXPECT_EQ(renderedNumberLength(number), renderNumber(number).size()) << renderNumber(number);
  }
}

}  // namespace
}  // namespace scan_report
