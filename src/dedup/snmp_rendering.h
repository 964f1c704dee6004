// The length of the default text rendering of a generic value, which decides
// which SNMP value a merge keeps. The rendering is:
//   object  "map[" + members sorted by name as "name:value", blank-separated + "]"
//   array   "[" + elements blank-separated + "]"
//   string  its text; true/false "true"/"false"; null "<nil>"
//   number  shortest round-trip digits; plain notation when the decimal
//           exponent is in [-4, 5], else d.ddde+XX (at least two exponent
//           digits); "-0" for negative zero
// Only the length in bytes is computed: no text is built, nothing recurses.
#pragma once

#include <cstddef>
#include <string>

#include "model/generic_value.h"

namespace scan_report {

size_t renderedLength(GenericValue value);

// Length of the rendering of one number, and the rendering itself (for tests).
size_t renderedNumberLength(double number);
std::string renderNumber(double number);

}  // namespace scan_report
