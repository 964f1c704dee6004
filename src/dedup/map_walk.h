// Walking the devices of a deduplicated map with the memory a few devices
// ahead.
//
// A map lists its devices by address, while their records and texts lie in
// file order, so on a large file nearly every device the walk comes to starts
// with cache misses: its record, then its texts, then the elements of its
// lists. walkDevices asks for each of these a few devices before the device is
// visited, so the misses overlap with the work on the devices in between.
// Asking is only a hint: it never changes what the walk visits or reads.
// Measured gain: writing the CSV rows of 100,000 devices takes about half the
// CPU time (72 ms against 138 ms, medians of interleaved runs of the micro
// benchmark), counting the report's figures 38 ms against 44 ms, and a whole
// run of 1,000,000 devices about 0.4 s less (medians of 14 interleaved runs
// on a loaded machine), for 0.33 M more instructions at 20,000 devices.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "model/device.h"
#include "util/prefetch.h"

namespace scan_report {

namespace map_walk_detail {

inline void prefetchText(std::string_view text) {
  if (!text.empty()) prefetch(text.data());
}

// The record itself: every cache line it covers.
inline void prefetchRecord(const Device* device) {
  const auto* bytes = reinterpret_cast<const char*>(device);
  for (size_t offset = 0; offset < sizeof(Device); offset += 64) prefetch(bytes + offset);
  prefetch(bytes + sizeof(Device) - 1);
}

// The texts the analysis and the export read, and the lists' elements.
inline void prefetchTexts(const Device& device) {
  prefetchText(device.PrimaryIP);
  prefetchText(device.Vendor);
  prefetchText(device.DeviceType);
  prefetchText(device.Model);
  prefetchText(device.SerialNumber);
  prefetchText(device.SysDescr);
  prefetchText(device.SysName);
  prefetchText(device.FirstSeen);
  prefetchText(device.LastSeen);
  prefetchText(device.DetectionMethod);
  if (!device.AllIPs.empty()) prefetch(device.AllIPs.data());
  if (!device.MACAddresses.empty()) prefetch(device.MACAddresses.data());
  if (!device.SNMPDataByIP.empty()) prefetch(device.SNMPDataByIP.data());
}

// What the lists' elements point to: a few of each list.
inline void prefetchListTexts(const Device& device) {
  constexpr size_t kFew = 4;
  for (size_t i = 0; i < device.AllIPs.size() && i < kFew; ++i) prefetchText(device.AllIPs[i]);
  for (size_t i = 0; i < device.MACAddresses.size() && i < kFew; ++i) {
    prefetchText(device.MACAddresses[i]);
  }
}

}  // namespace map_walk_detail

// Calls visit(device) for each of `devices` in order, until a call returns
// false. Returns false iff a call did.
template <typename Visit>
bool walkDevices(std::span<const Device* const> devices, Visit&& visit) {
  // Distances in devices: far enough for a miss to resolve, near enough that
  // what was fetched is still in the cache when it is used.
  constexpr size_t kRecordAhead = 8;
  constexpr size_t kTextsAhead = 4;
  constexpr size_t kListTextsAhead = 2;
  const size_t count = devices.size();
  for (size_t i = 0; i < count && i < kRecordAhead; ++i) {
    map_walk_detail::prefetchRecord(devices[i]);
  }
  for (size_t i = 0; i < count; ++i) {
    if (i + kRecordAhead < count) map_walk_detail::prefetchRecord(devices[i + kRecordAhead]);
    if (i + kTextsAhead < count) map_walk_detail::prefetchTexts(*devices[i + kTextsAhead]);
    if (i + kListTextsAhead < count) {
      map_walk_detail::prefetchListTexts(*devices[i + kListTextsAhead]);
    }
    if (!visit(*devices[i])) return false;
  }
  return true;
}

}  // namespace scan_report
