// The default text rendering of a value under snmp_data_by_ip, whose length
// decides which of two values a merge keeps. The rendering is:
//   object  "map[" + members sorted by name as "name:value", blank-separated + "]"
//           (a member superseded by a later one of the same name is left out)
//   array   "[" + elements blank-separated + "]"
//   string  its text; true/false "true"/"false"; null "<nil>"
//   number  the shortest digits that read back as the same double (of several,
//           the nearest to its exact value), with x the decimal exponent of the
//           first digit: plain notation ("42", "0.0001", "123456") when
//           -4 <= x <= 5, else "d.ddde+XX" / "d.ddde-XX" with at least two
//           exponent digits ("1e+06", "1.5e+300", "5e-324"); a leading "-" for
//           negative numbers, "-0" for negative zero. Values no file can hold
//           render as "NaN", "+Inf" and "-Inf".
// Only lengths are computed while reading (model/snmp_value_reader.h); the one
// text built here is a number's, to check its length against.
#pragma once

#include <cstddef>
#include <string>

#include "model/json_number.h"

namespace scan_report {

// Bytes of the rendering of one number, and the rendering itself (the latter
// is what the length is checked against).
size_t renderedNumberLength(double number);
std::string renderNumber(double number);

// renderedNumberLength of the double `literal` reads as, worked out from the
// literal's own digits without converting it: a zero is "0" or "-0", and a
// literal of at most 15 significant digits is the shortest text of its double
// (no two such decimals share a double). False, with `length` unset, for a
// longer literal or one near the ends of the double range, where only the
// double can tell. Measured gain over converting every number and searching
// its shortest digits: 50 M fewer instructions at 20,000 devices (349.0 M
// against 398.8 M), a seventh of the run.
bool renderedLiteralLength(const NumberLiteral& literal, size_t& length);

}  // namespace scan_report
