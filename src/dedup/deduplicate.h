// Deduplication: one record per physical device.
//
// deduplicateDevices turns the loaded records into the deduplicated device map:
//   - a record whose SysName, trimmed of white space, is empty stands alone and
//     is keyed by its PrimaryIP; of two such records with one PrimaryIP the
//     later one in the file wins;
//   - records sharing a trimmed SysName (compared byte for byte) are merged into
//     one with mergeDevices; of two records the one whose LastSeen instant is
//     strictly later is the newer, and on a tie (or both unreadable) the record
//     met first in the file stays the newer;
//   - each group's record is then keyed by its own PrimaryIP, replacing an
//     unnamed record with the same PrimaryIP; groups are stored in the order
//     their names first appear, so of two groups ending on one PrimaryIP the
//     later-named group wins.
// Records are visited in file order (DeviceDatabase::Devices order), so the same
// file always gives the same map.
//
// The map iterates in ascending byte-wise order of PrimaryIP, and each entry's
// key is its device's PrimaryIP (unique within the map). It refers to the loaded
// records where no merge was needed (the generator must outlive the map) and
// owns the merged ones. Building it never changes the loaded records.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "model/device.h"
#include "model/report_generator.h"

namespace scan_report {

struct MergeStorage;

class DeviceMap {
 public:
  DeviceMap();
  DeviceMap(DeviceMap&&) noexcept;
  DeviceMap& operator=(DeviceMap&&) noexcept;
  ~DeviceMap();

  size_t size() const { return devices_.size(); }
  bool empty() const { return devices_.empty(); }
  // The devices, in ascending byte-wise order of PrimaryIP.
  std::span<const Device* const> devices() const { return devices_; }

 private:
  friend DeviceMap deduplicateDevices(const DeviceDatabase& database);
  std::vector<const Device*> devices_;
  std::unique_ptr<MergeStorage> merged_;
};

DeviceMap deduplicateDevices(const DeviceDatabase& database);
inline DeviceMap deduplicateDevices(const ReportGenerator& generator) {
  return deduplicateDevices(generator.database());
}

}  // namespace scan_report
