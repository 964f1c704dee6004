#include "model/snmp_rendering.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace scan_report {

namespace {

// A finite double as its shortest round-trip digits and the decimal exponent of
// the first digit: value = (-1)^negative * d.ddd * 10^exponent.
struct ShortestDecimal {
  char digits[24];
  int digitCount = 0;
  int exponent = 0;
  bool negative = false;
};

// Scientific notation without a precision yields exactly the shortest
// round-trip digits (ties broken towards the exact value), so the digits and
// the exponent are read back from that text.
ShortestDecimal shortestDecimal(double number) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
  ShortestDecimal decimal;
  const char* p = text;
  const char* end = result.ptr;
  if (p < end && *p == '-') {
    decimal.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.' && decimal.digitCount < static_cast<int>(sizeof decimal.digits)) {
      decimal.digits[decimal.digitCount++] = *p;
    }
  }
  if (p < end) ++p;  // 'e'
  bool negativeExponent = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negativeExponent = *p == '-';
    ++p;
  }
  int exponent = 0;
  for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');  // at most three digits
  decimal.exponent = negativeExponent ? -exponent : exponent;
  return decimal;
}

bool usesPlainNotation(int exponent) { return exponent >= -4 && exponent <= 5; }

size_t decimalDigitCount(unsigned value) {
  size_t count = 1;
  for (; value >= 10; value /= 10) ++count;
  return count;
}

// The length of the rendering of a number whose shortest digits are `digits`
// many, the first at decimal exponent `x`.
size_t renderedLength(size_t sign, size_t digits, int x) {
  if (usesPlainNotation(x)) {
    if (x < 0) return sign + 2 + static_cast<size_t>(-x - 1) + digits;  // "0." zeros digits
    const size_t integerDigits = static_cast<size_t>(x) + 1;
    return sign + (digits <= integerDigits ? integerDigits : digits + 1);
  }
  const size_t mantissa = digits > 1 ? digits + 1 : 1;
  const unsigned absExponent = static_cast<unsigned>(std::abs(x));
  const size_t exponentDigits = absExponent < 10 ? 2 : decimalDigitCount(absExponent);
  return sign + mantissa + 2 + exponentDigits;  // "e" and the exponent's sign
}

}  // namespace

size_t renderedNumberLength(double number) {
  if (std::isnan(number)) return 3;  // "NaN"
  if (std::isinf(number)) return 4;  // "+Inf" / "-Inf"
  const size_t sign = std::signbit(number) ? 1 : 0;
  const ShortestDecimal decimal = shortestDecimal(number);
  return renderedLength(sign, static_cast<size_t>(decimal.digitCount), decimal.exponent);
}

bool renderedLiteralLength(const NumberLiteral& literal, size_t& length) {
  // Fifteen digits tell doubles apart, and 10^+-300 keeps clear of the range
  // where doubles lose precision or run out.
  constexpr int kDistinctDigits = 15;
  constexpr int64_t kSafeExponent = 300;
  if (literal.mantissa == 0) {  // a zero of either sign: "0" or "-0"
    length = literal.negative ? 2 : 1;
    return true;
  }
  if (literal.truncated || literal.digits > kDistinctDigits) return false;
  uint64_t mantissa = literal.mantissa;
  int digits = literal.digits;
  int64_t exponent = literal.exponent10;
  while (mantissa % 10 == 0) {
    mantissa /= 10;
    --digits;
    ++exponent;
  }
  const int64_t x = exponent + digits - 1;
  if (x < -kSafeExponent || x > kSafeExponent) return false;
  length =
      renderedLength(literal.negative ? 1 : 0, static_cast<size_t>(digits), static_cast<int>(x));
  return true;
}

std::string renderNumber(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "+Inf" : "-Inf";
  const ShortestDecimal decimal = shortestDecimal(number);
  const std::string_view digits(decimal.digits, static_cast<size_t>(decimal.digitCount));
  const int x = decimal.exponent;
  std::string out;
  if (decimal.negative) out.push_back('-');
  if (usesPlainNotation(x)) {
    if (x < 0) {
      out.append("0.");
      out.append(static_cast<size_t>(-x - 1), '0');
      out.append(digits);
      return out;
    }
    const size_t integerDigits = static_cast<size_t>(x) + 1;
    if (digits.size() <= integerDigits) {
      out.append(digits);
      out.append(integerDigits - digits.size(), '0');
    } else {
      out.append(digits.substr(0, integerDigits));
      out.push_back('.');
      out.append(digits.substr(integerDigits));
    }
    return out;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits.substr(1));
  }
  out.push_back('e');
  out.push_back(x < 0 ? '-' : '+');
  const int absExponent = std::abs(x);
  if (absExponent < 10) out.push_back('0');
  out.append(std::to_string(absExponent));
  return out;
}

}  // namespace scan_report
