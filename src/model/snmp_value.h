// What the program keeps of a value under a device's snmp_data_by_ip: two
// facts, computed while the value is read, in place of the value itself.
//
// The merge keeps, of two values under one address, the one with the longer
// default rendering (see snmp_rendering.h for the rendering), and a device
// counts as SNMP-enabled when one of its values is a non-empty object. Nothing
// else ever looks at a value, so its tree is never stored: a value of any size
// costs one SnmpValue.
#pragma once

#include <cstdint>

namespace scan_report {

struct SnmpValue {
  // Bytes of the value's default rendering; a JSON null renders as "<nil>".
  uint64_t renderedLength = 5;
  // An object with at least one member (members named twice count once).
  bool nonEmptyObject = false;

  bool operator==(const SnmpValue&) const = default;
};

}  // namespace scan_report
