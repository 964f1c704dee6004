#include "dedup/deduplicate.h"

#include "dedup/merge.h"

namespace scan_report {

DeviceMap::DeviceMap() = default;
DeviceMap::DeviceMap(DeviceMap&&) noexcept = default;
DeviceMap& DeviceMap::operator=(DeviceMap&&) noexcept = default;
DeviceMap::~DeviceMap() = default;

DeviceMap deduplicateDevices(const DeviceDatabase&) { return DeviceMap(); }

}  // namespace scan_report
