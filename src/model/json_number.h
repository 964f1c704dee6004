// JSON number literals: checking their grammar and turning them into an int64
// or a finite double.
//
// scanNumber reads the longest literal at a position by the JSON grammar
// (-? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?) and gathers its digits on
// the way, so the common literals convert without a second pass over the text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scan_report {

struct NumberLiteral {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool negative = false;
  // True when the literal has neither a fraction nor an exponent.
  bool integer = true;
  // True when a significant digit did not fit into `mantissa`.
  bool truncated = false;
  // The first significant digits (at most 19), and how many there are.
  uint64_t mantissa = 0;
  int digits = 0;
  // The value is mantissa * 10^exponent10 (exactly so unless `truncated`).
  int64_t exponent10 = 0;
};

// Whether a number literal starts with `c`.
constexpr bool startsNumber(unsigned char c) { return c == '-' || (c >= '0' && c <= '9'); }

// Scans the literal at `p` (which is before `end`). On success sets `out`,
// moves `p` past the literal and returns true. On a grammar error returns false
// with `p` at the offending byte (or at `end`).
inline bool scanNumber(const char*& p, const char* end, NumberLiteral& out) {
  constexpr int kMaxDigits = 19;  // 19 decimal digits always fit into uint64_t
  constexpr int64_t kExponentCap = int64_t{1} << 40;
  out = NumberLiteral{};
  out.begin = p;
  const char* q = p;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto addDigit = [&out](unsigned d, bool inFraction) {
    if (out.digits < kMaxDigits) {
      if (out.mantissa != 0 || d != 0) {
        out.mantissa = out.mantissa * 10 + d;
        ++out.digits;
      }
      if (inFraction) --out.exponent10;
    } else {
      out.truncated = true;
      if (!inFraction) ++out.exponent10;
    }
  };

  if (*q == '-') {
    out.negative = true;
    ++q;
  }
  if (q == end || !isDigit(*q)) {
    p = q;
    return false;
  }
  if (*q == '0') {
    ++q;
  } else {
    while (q != end && isDigit(*q)) addDigit(static_cast<unsigned>(*q++ - '0'), false);
  }
  if (q != end && *q == '.') {
    out.integer = false;
    ++q;
    if (q == end || !isDigit(*q)) {
      p = q;
      return false;
    }
    while (q != end && isDigit(*q)) addDigit(static_cast<unsigned>(*q++ - '0'), true);
  }
  if (q != end && (*q == 'e' || *q == 'E')) {
    out.integer = false;
    ++q;
    bool negativeExponent = false;
    if (q != end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
    if (q == end || !isDigit(*q)) {
      p = q;
      return false;
    }
    // Saturate: beyond the cap every non-zero value is out of range anyway,
    // and the exact conversion rereads the literal.
    int64_t exponent = 0;
    while (q != end && isDigit(*q)) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (*q - '0');
      ++q;
    }
    out.exponent10 += negativeExponent ? -exponent : exponent;
  }
  out.end = q;
  p = q;
  return true;
}

enum class IntegerStatus { kOk, kNotInteger, kOutOfRange };

// The literal as an int64: it must have no fraction and no exponent and lie in
// the 64-bit signed range. "-0" is 0.
IntegerStatus toInt64(const NumberLiteral& literal, int64_t& out);

// The literal as the nearest double. Returns false when it lies beyond the
// double range; a value too small to represent reads as zero of its sign.
bool toDouble(const NumberLiteral& literal, double& out);

}  // namespace scan_report
