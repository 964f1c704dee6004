// Merging records of one physical device: mergeDevices for two, and
// DeviceAccumulator for a run of them.
//
// mergeDevices(older, newer) returns one record based on `newer`:
//   ID, PrimaryIP, SysDescr, SysName, LastSeen, LastScanID: newer's.
//   AllIPs, MACAddresses: both lists' texts, each once, sorted byte-wise (also
//     when only one side has any; empty texts count like any other).
//   Interfaces: newer's keys plus each of older's that newer lacks.
//   Vendor, DeviceType: newer's if known, else older's if known, else newer's
//     (known: neither empty nor exactly "unknown").
//   Model, SerialNumber: newer's unless empty, else older's.
//   FirstSeen: older's text if its instant is strictly earlier, else newer's
//     (an empty or unreadable text reads as the zero time, the earliest).
//   ScanCount: the sum, saturating at the int64 bounds.
//   ConfidenceScore, DetectionMethod, IdentityMethod, IdentityConfidence:
//     all four from older when its score is strictly greater, else newer's.
//   SNMPDataByIP: per IP newer's value, unless newer has none there or older's
//     value has a strictly longer default rendering (see model/snmp_rendering.h).
// Neither argument changes. The result's lists live in `storage`, which must
// outlive it; its texts are shared with the arguments, which must outlive it
// too.
//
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
// by the rules above. Each FirstSeen is read once.
//
// The accumulator keeps pointers to the records it was given: they must stay
// valid until finish(). One accumulator can serve many runs in turn; start()
// forgets the previous run and keeps the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/device.h"
#include "util/arena.h"
#include "util/hash_index.h"
#include "util/timestamp.h"

namespace scan_report {

// Owns what merged records point into, and the merged records that are kept.
struct MergeStorage {
  Arena arena;

  // Stores a copy of `device` that never moves and lives as long as this.
  const Device& keep(const Device& device) {
    static_assert(std::is_trivially_destructible_v<Device>, "the arena runs no destructors");
    return *new (arena.allocate(sizeof(Device), alignof(Device))) Device(device);
  }
};

Device mergeDevices(const Device& older, const Device& newer, MergeStorage& storage);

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
  void addAddresses(std::span<const PackedText> addresses, std::vector<PackedText>& set,
                    TextIndex& index);
  void addInterfaces(std::span<const InterfaceEntry> entries);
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

  std::vector<PackedText> ips_;
  TextIndex ipIndex_;
  std::vector<PackedText> macs_;
  TextIndex macIndex_;
  std::vector<InterfaceEntry> interfaces_;
  TextIndex interfaceIndex_;
  std::vector<SnmpEntry> snmp_;
  TextIndex snmpIndex_;
};

}  // namespace scan_report
