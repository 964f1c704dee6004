// The length of the default text rendering of a generic value, which decides
// which SNMP value a merge keeps. The rendering is:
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
// Only the length in bytes is computed: no text is built, and the walk over a
// value is a loop over its tape, so no nesting depth can exhaust the stack.
#pragma once

#include <cstddef>
#include <string>

#include "model/generic_value.h"

namespace scan_report {

// Bytes of the rendering of `value` (never null).
size_t renderedLength(GenericValue value);

// Bytes of the rendering of one number, and the rendering itself (the latter
// is what the length is checked against).
size_t renderedNumberLength(double number);
std::string renderNumber(double number);

}  // namespace scan_report
