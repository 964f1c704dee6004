// DeviceAccumulator: the merge of a run of records of one device, built one
// record at a time.
//
// Folding records pairwise with mergeDevices would copy the lists gathered so
// far at every step, which is quadratic for a device that the file lists a
// great many times. The accumulator instead keeps the merged state in indexed
// sets and maps and applies each step's rules in time proportional to the
// incoming record; the merged Device is built once, by finish().
//
// After start(first) and add(record, recordIsNewer) for further records,
// finish() returns exactly what the pairwise fold would:
//   merged = first; for each record: merged = recordIsNewer
//       ? mergeDevices(older = merged, newer = record)
//       : mergeDevices(older = record, newer = merged)
// (see merge.h for the rules). Each FirstSeen is read once.
//
// The accumulator keeps pointers to the records it was given: they must stay
// valid until finish(). One accumulator can serve many runs in turn; start()
// forgets the previous run and keeps the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dedup/merge.h"
#include "dedup/text_index.h"
#include "model/device.h"
#include "util/timestamp.h"

namespace scan_report {

class DeviceAccumulator {
 public:
  // Begins a run whose merged state is `first`.
  void start(const Device& first);

  // Merges `record` into the run: as the newer side when `recordIsNewer`, else
  // as the older side.
  void add(const Device& record, bool recordIsNewer);

  // The merged record. Its lists live in `storage`; its texts are those of
  // the records given.
  Device finish(MergeStorage& storage) const;

 private:
  void addAddresses(std::span<const std::string_view> addresses, std::vector<std::string_view>& set,
                    TextIndex& index);
  void addInterfaces(std::span<const InterfaceEntry> entries, bool override);
  void addSnmp(std::span<const SnmpEntry> entries, bool recordIsNewer);

  // ID, PrimaryIP, SysDescr, SysName, LastSeen and LastScanID come from the
  // newest record of the run.
  const Device* newest_ = nullptr;
  // ConfidenceScore, DetectionMethod, IdentityMethod and IdentityConfidence
  // always come together from one record.
  const Device* confidence_ = nullptr;
  std::string_view vendor_;
  std::string_view deviceType_;
  std::string_view model_;
  std::string_view serialNumber_;
  std::string_view firstSeen_;
  PointInTime firstSeenAt_;
  int64_t scanCount_ = 0;

  std::vector<std::string_view> ips_;
  TextIndex ipIndex_;
  std::vector<std::string_view> macs_;
  TextIndex macIndex_;
  std::vector<InterfaceEntry> interfaces_;
  TextIndex interfaceIndex_;
  std::vector<SnmpEntry> snmp_;
  TextIndex snmpIndex_;
};

}  // namespace scan_report
