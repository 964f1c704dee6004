#include "dedup/deduplicate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dedup/device_accumulator.h"
#include "util/hash_index.h"
#include "util/prefetch.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace scan_report {

DeviceMap::DeviceMap() = default;
DeviceMap::DeviceMap(DeviceMap&&) noexcept = default;
DeviceMap& DeviceMap::operator=(DeviceMap&&) noexcept = default;
DeviceMap::~DeviceMap() = default;

namespace {

constexpr uint32_t kNoRecord = UINT32_MAX;

// A candidate for the map, with what orders it. A PrimaryIP of at most 16 bytes
// is all in `high` and `low` (packed big-endian, zero-padded) plus its length,
// so comparing those is comparing the texts byte-wise without reading them;
// only longer texts with equal first 16 bytes are compared in full.
// `tail` holds the length (17 for anything longer) in its top byte and below it
// the candidate's order: of candidates sharing a PrimaryIP the one with the
// greatest order survives. An unnamed record's order is its file position; a
// group's is the number of records plus its index in order of first
// appearance, so groups come after every unnamed record.
struct SortKey {
  uint64_t high;
  uint64_t low;
  uint64_t tail;
  const Device* device;
};

constexpr uint64_t kLongText = 17;
constexpr int kLengthShift = 56;

uint64_t packBigEndian(std::string_view text, size_t from) {
  if (text.size() >= from + 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + from, 8);
    return std::endian::native == std::endian::big ? word : __builtin_bswap64(word);
  }
  uint64_t packed = 0;
  for (size_t i = from; i < from + 8; ++i) {
    packed = (packed << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return packed;
}

SortKey sortKeyOf(const Device& device, uint64_t order) {
  const std::string_view ip = device.PrimaryIP;
  const uint64_t length = ip.size() < kLongText ? ip.size() : kLongText;
  return {packBigEndian(ip, 0), packBigEndian(ip, 8), (length << kLengthShift) | order, &device};
}

uint64_t lengthOf(const SortKey& key) { return key.tail >> kLengthShift; }
uint64_t orderOf(const SortKey& key) { return key.tail & ((uint64_t{1} << kLengthShift) - 1); }

// Compares the PrimaryIPs of two keys whose first 16 bytes are equal.
int compareRest(const SortKey& a, const SortKey& b) {
  const uint64_t la = lengthOf(a);
  const uint64_t lb = lengthOf(b);
  if (la < kLongText && lb < kLongText) return la < lb ? -1 : (la > lb ? 1 : 0);
  // A text of at most 16 bytes is then a prefix of the longer one.
  if (la < kLongText) return -1;
  if (lb < kLongText) return 1;
  return a.device->PrimaryIP.view().compare(b.device->PrimaryIP);
}

bool samePrimaryIP(const SortKey& a, const SortKey& b) {
  return a.high == b.high && a.low == b.low && compareRest(a, b) == 0;
}

bool keyLess(const SortKey& a, const SortKey& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  if (lengthOf(a) < kLongText && lengthOf(b) < kLongText) return a.tail < b.tail;
  const int rest = compareRest(a, b);
  if (rest != 0) return rest < 0;
  return orderOf(a) < orderOf(b);
}

// Sorts the candidates by PrimaryIP and keeps, of those sharing one, the last;
// the others go to `collisions`, each with the one kept.
std::vector<const Device*> keyByPrimaryIP(std::vector<SortKey>& keys,
                                          std::vector<AddressCollision>& collisions) {
  std::sort(keys.begin(), keys.end(),
            [](const SortKey& a, const SortKey& b) { return keyLess(a, b); });
  std::vector<const Device*> devices;
  devices.reserve(keys.size());
  size_t runStart = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i + 1 < keys.size() && samePrimaryIP(keys[i], keys[i + 1])) continue;
    for (size_t h = runStart; h < i; ++h) collisions.push_back({keys[i].device, keys[h].device});
    runStart = i + 1;
    devices.push_back(keys[i].device);
  }
  return devices;
}

// The records of one trimmed system name, chained in file order through
// `nextInGroup`; `key` indexes the group's candidate among the sort keys.
struct Group {
  std::string_view name;
  uint32_t first;
  uint32_t last;
  uint32_t size;
  uint32_t key;
};

// A named record between reading its name and looking the name up.
struct PendingName {
  std::string_view name;
  uint32_t hash;
};

// How many records ahead the grouping pass starts loading what it will need:
// far enough to hide a memory access behind the work on the records between.
constexpr size_t kLookAhead = 8;

}  // namespace

DeviceMap deduplicateDevices(const DeviceDatabase& database) {
  DeviceMap map;
  const std::vector<DeviceEntry>& records = database.Devices;
  const size_t recordCount = records.size();
  if (recordCount == 0) return map;

  // One pass in file order: unnamed records become candidates at once, named
  // ones are chained to their group. The pass is a short pipeline, since on a
  // large file nearly every text and every name lookup misses the cache:
  // record i - 2 * kLookAhead's name is looked up, record i - kLookAhead's
  // name is trimmed and hashed and its table slot prefetched, record i's
  // texts are prefetched, and record i + kLookAhead itself.
  std::vector<SortKey> keys;
  keys.reserve(recordCount);
  std::vector<Group> groups;
  std::vector<uint32_t> nextInGroup;
  TextIndex groupIndex;
  const auto nameOf = [&groups](uint32_t group) { return groups[group].name; };
  PendingName pending[kLookAhead];
  for (size_t i = 0; i < recordCount + 2 * kLookAhead; ++i) {
    // Slot r % kLookAhead is read for record r before it is refilled.
    if (i >= 2 * kLookAhead) {
      const size_t r = i - 2 * kLookAhead;
      const PendingName& named = pending[r % kLookAhead];
      if (!named.name.empty()) {
        if (nextInGroup.empty()) {
          nextInGroup.assign(recordCount, kNoRecord);
          groups.reserve(recordCount - r);
          groupIndex.reserve(recordCount - r, nameOf);
        }
        const auto record = static_cast<uint32_t>(r);
        const TextIndex::Lookup found = groupIndex.findOrAdd(named.name, named.hash, nameOf);
        if (found.added) {
          groups.push_back({named.name, record, record, 1, static_cast<uint32_t>(keys.size())});
          keys.push_back(sortKeyOf(*records[r].device, recordCount + found.entry));
        } else {
          Group& group = groups[found.entry];
          nextInGroup[group.last] = record;
          group.last = record;
          ++group.size;
        }
      }
    }
    if (i >= kLookAhead && i - kLookAhead < recordCount) {
      const size_t r = i - kLookAhead;
      const Device& device = *records[r].device;
      const std::string_view name = trimWhiteSpace(device.SysName);
      uint32_t hash = 0;
      if (name.empty()) {
        keys.push_back(sortKeyOf(device, r));
      } else {
        hash = TextIndex::hashOf(name);
        groupIndex.prefetch(hash);
      }
      pending[r % kLookAhead] = {name, hash};
    }
    if (i < recordCount) {
      const Device& device = *records[i].device;
      prefetch(device.SysName.data());
      prefetch(device.PrimaryIP.data());
    }
    if (i + kLookAhead < recordCount) {
      const Device& device = *records[i + kLookAhead].device;
      prefetch(&device.SysName);
      prefetch(&device.PrimaryIP);
    }
  }

  // Then the groups of two or more records, folded in file order. A group of
  // one record is that record, uncopied; its candidate is already in place.
  size_t mergedGroups = 0;
  for (const Group& group : groups) mergedGroups += group.size > 1 ? 1 : 0;
  if (mergedGroups > 0) {
    map.merged_ = std::make_unique<MergeStorage>();
    // About what a merged record takes with its lists; asking for the memory
    // in one go keeps it in few blocks.
    constexpr size_t kBytesPerMergedRecord = 1024;
    map.merged_->arena.expect(mergedGroups * kBytesPerMergedRecord);
  }
  DeviceAccumulator accumulator;
  for (size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    // The first records of the next groups, then their times, ahead of use.
    if (g + 2 < groups.size()) prefetch(&records[groups[g + 2].first].device->LastSeen);
    if (g + 1 < groups.size()) {
      const Device& next = *records[groups[g + 1].first].device;
      prefetch(next.LastSeen.data());
      prefetch(next.FirstSeen.data());
    }
    if (group.size == 1) continue;
    const Device& first = *records[group.first].device;
    accumulator.start(first);
    PointInTime newestLastSeen = parseTimestamp(first.LastSeen);
    for (uint32_t r = nextInGroup[group.first]; r != kNoRecord; r = nextInGroup[r]) {
      const Device& device = *records[r].device;
      const PointInTime lastSeen = parseTimestamp(device.LastSeen);
      // On a tie the record held so far stays the newer one.
      const bool isNewer = lastSeen.after(newestLastSeen);
      if (isNewer) newestLastSeen = lastSeen;
      accumulator.add(device, isNewer);
    }
    const Device& merged = map.merged_->keep(accumulator.finish(*map.merged_));
    keys[group.key] = sortKeyOf(merged, orderOf(keys[group.key]));
  }

  map.devices_ = keyByPrimaryIP(keys, map.collisions_);
  return map;
}

}  // namespace scan_report
