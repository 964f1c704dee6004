#include "model/json_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace scan_report {

IntegerStatus toInt64(const NumberLiteral& literal, int64_t& out) {
  if (!literal.integer) return IntegerStatus::kNotInteger;
  // An integer literal has no leading zeros, so more than 19 digits is beyond
  // the range; with fewer, `mantissa` holds the whole magnitude.
  if (literal.truncated) return IntegerStatus::kOutOfRange;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const uint64_t limit = literal.negative ? kMaxPositive + 1 : kMaxPositive;
  if (literal.mantissa > limit) return IntegerStatus::kOutOfRange;
  if (!literal.negative) {
    out = static_cast<int64_t>(literal.mantissa);
  } else if (literal.mantissa == kMaxPositive + 1) {
    out = std::numeric_limits<int64_t>::min();
  } else {
    out = -static_cast<int64_t>(literal.mantissa);
  }
  return IntegerStatus::kOk;
}

bool toDouble(const NumberLiteral& literal, double& out) {
  const double zero = literal.negative ? -0.0 : 0.0;
  if (literal.mantissa == 0) {  // every digit is zero, whatever the exponent
    out = zero;
    return true;
  }
  // Both the mantissa and the power of ten are exact doubles here, so one
  // correctly rounded multiplication or division gives the nearest double.
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExactMantissa = uint64_t{1} << 53;
  if (!literal.truncated && literal.mantissa <= kExactMantissa && literal.exponent10 >= -22 &&
      literal.exponent10 <= 22) {
    double value = static_cast<double>(literal.mantissa);
    if (literal.exponent10 < 0) {
      value /= kPowersOfTen[-literal.exponent10];
    } else {
      value *= kPowersOfTen[literal.exponent10];
    }
    out = literal.negative ? -value : value;
    return true;
  }

  double value = 0;
  const auto result = std::from_chars(literal.begin, literal.end, value);
  if (result.ec == std::errc()) {
    out = value;
    return std::isfinite(value);
  }
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range below 1 can only be an underflow, which reads as zero;
    // at 1 or above it is an overflow. The literal is d.ddd * 10^scientific.
    const int64_t scientific = literal.digits - 1 + literal.exponent10;
    if (scientific < 0) {
      out = zero;
      return true;
    }
  }
  return false;
}

}  // namespace scan_report
