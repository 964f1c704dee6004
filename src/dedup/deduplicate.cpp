#include "dedup/deduplicate.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "dedup/device_accumulator.h"
#include "dedup/merge.h"
#include "dedup/text_index.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace scan_report {

DeviceMap::DeviceMap() = default;
DeviceMap::DeviceMap(DeviceMap&&) noexcept = default;
DeviceMap& DeviceMap::operator=(DeviceMap&&) noexcept = default;
DeviceMap::~DeviceMap() = default;

namespace {

constexpr uint32_t kNoRecord = UINT32_MAX;

// The records of one trimmed system name, chained in file order through
// `nextInGroup`.
struct Group {
  std::string_view name;
  uint32_t first;
  uint32_t last;
  uint32_t size;
};

// A candidate for the map with its PrimaryIP's first 16 bytes packed big-endian
// (zero-padded), so most comparisons are two integer comparisons; equal
// prefixes fall back to the whole text. `order` is the candidate's position:
// unnamed records in file order, then groups in order of first appearance.
struct SortKey {
  uint64_t high;
  uint64_t low;
  const Device* device;
  uint32_t order;
};

uint64_t packBigEndian(std::string_view text, size_t from) {
  uint64_t packed = 0;
  for (size_t i = from; i < from + 8; ++i) {
    packed = (packed << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return packed;
}

bool samePrimaryIP(const SortKey& a, const SortKey& b) {
  return a.high == b.high && a.low == b.low && a.device->PrimaryIP == b.device->PrimaryIP;
}

bool keyLess(const SortKey& a, const SortKey& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  const int byText = a.device->PrimaryIP.compare(b.device->PrimaryIP);
  if (byText != 0) return byText < 0;
  return a.order < b.order;
}

// Orders the candidates by PrimaryIP and keeps, of those sharing one, the last
// candidate: the later unnamed record, a group over an unnamed record, the
// later-named group.
std::vector<const Device*> keyByPrimaryIP(const std::vector<const Device*>& candidates) {
  std::vector<SortKey> keys;
  keys.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string_view ip = candidates[i]->PrimaryIP;
    keys.push_back(
        {packBigEndian(ip, 0), packBigEndian(ip, 8), candidates[i], static_cast<uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end(), keyLess);
  std::vector<const Device*> devices;
  devices.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i + 1 < keys.size() && samePrimaryIP(keys[i], keys[i + 1])) continue;
    devices.push_back(keys[i].device);
  }
  return devices;
}

}  // namespace

DeviceMap deduplicateDevices(const DeviceDatabase& database) {
  DeviceMap map;
  const std::vector<DeviceEntry>& records = database.Devices;
  if (records.empty()) return map;

  // One pass in file order: unnamed records become candidates at once, named
  // ones are chained to their group.
  std::vector<const Device*> candidates;
  candidates.reserve(records.size());
  std::vector<Group> groups;
  std::vector<uint32_t> nextInGroup;
  TextIndex groupIndex;
  const auto nameOf = [&groups](uint32_t group) { return groups[group].name; };
  for (size_t i = 0; i < records.size(); ++i) {
    const Device& device = records[i].device;
    const std::string_view name = trimWhiteSpace(device.SysName);
    if (name.empty()) {
      candidates.push_back(&device);
      continue;
    }
    if (nextInGroup.empty()) {
      nextInGroup.assign(records.size(), kNoRecord);
      groupIndex.reserve(records.size() - i);
    }
    const auto record = static_cast<uint32_t>(i);
    const auto next = static_cast<uint32_t>(groups.size());
    const uint32_t group = groupIndex.findOrAdd(name, next, nameOf);
    if (group == next) {
      groups.push_back({name, record, record, 1});
    } else {
      Group& g = groups[group];
      nextInGroup[g.last] = record;
      g.last = record;
      ++g.size;
    }
  }

  // Then the groups in order of first appearance. A group of one record is
  // that record, uncopied; larger groups are folded in file order.
  DeviceAccumulator accumulator;
  for (const Group& group : groups) {
    const Device& first = records[group.first].device;
    if (group.size == 1) {
      candidates.push_back(&first);
      continue;
    }
    if (!map.merged_) map.merged_ = std::make_unique<MergeStorage>();
    accumulator.start(first);
    PointInTime newestLastSeen = parseTimestamp(first.LastSeen);
    for (uint32_t i = nextInGroup[group.first]; i != kNoRecord; i = nextInGroup[i]) {
      const Device& device = records[i].device;
      const PointInTime lastSeen = parseTimestamp(device.LastSeen);
      // On a tie the record held so far stays the newer one.
      const bool isNewer = lastSeen.after(newestLastSeen);
      if (isNewer) newestLastSeen = lastSeen;
      accumulator.add(device, isNewer);
    }
    map.merged_->devices.push_back(accumulator.finish(*map.merged_));
    candidates.push_back(&map.merged_->devices.back());
  }

  map.devices_ = keyByPrimaryIP(candidates);
  return map;
}

}  // namespace scan_report
