// Test helpers: SNMP values and device records built by hand. Records hold
// spans, so RecordLists keeps the lists that test records point into alive for
// the whole test.
#pragma once

#include <deque>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "model/device.h"

namespace scan_report::testing {

// The facts kept of an SNMP value whose default rendering is `rendering`: a
// text, number, list or empty object, or (snmpObject) an object with members.
inline SnmpValue snmpValue(std::string_view rendering) { return {rendering.size(), false}; }
inline SnmpValue snmpObject(std::string_view rendering) { return {rendering.size(), true}; }

class RecordLists {
 public:
  std::span<const PackedText> texts(std::initializer_list<PackedText> items) {
    return texts_.emplace_back(items);
  }
  std::span<const InterfaceEntry> interfaces(std::initializer_list<InterfaceEntry> items) {
    return interfaces_.emplace_back(items);
  }
  std::span<const SnmpEntry> snmp(std::initializer_list<SnmpEntry> items) {
    return snmp_.emplace_back(items);
  }

 private:
  std::deque<std::vector<PackedText>> texts_;
  std::deque<std::vector<InterfaceEntry>> interfaces_;
  std::deque<std::vector<SnmpEntry>> snmp_;
};

}  // namespace scan_report::testing
