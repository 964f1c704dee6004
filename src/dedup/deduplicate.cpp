#include "dedup/deduplicate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dedup/device_accumulator.h"
#include "model/device_rules.h"
#include "util/hash_index.h"
#include "util/parallel_work.h"
#include "util/prefetch.h"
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
// only longer texts with equal first 16 bytes are compared in full. Measured
// gain over sorting by the texts themselves: 7.7 M fewer instructions at
// 20,000 devices (349.0 M against 356.7 M), and about 1.1 s less CPU time at
// 1,000,000 (median difference of 6 interleaved rounds on a loaded machine;
// 5.4 s against 6.6 s), since the sort no longer reads a text per comparison.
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

// Large tables of one deduplication, touched end to end: on huge pages. With
// the hash index's slots (util/hash_index.h) this took a 100,000-device run
// from 3,207 minor faults to 983, for 4 MB more peak memory.
template <typename T>
using Table = std::vector<T, HugePageAllocator<T>>;

// Runs of candidates, each sorted by keyLess; `bounds` are [begin, end) in
// `keys`. No two candidates are equal under keyLess (their orders differ), so
// taking the least head each time gives the one order whatever the runs.
struct SortedRuns {
  const Table<SortKey>& keys;
  std::vector<std::pair<size_t, size_t>> bounds;

  // The least head, taken; null when every run is done.
  const SortKey* next() {
    std::pair<size_t, size_t>* least = nullptr;
    for (std::pair<size_t, size_t>& run : bounds) {
      if (run.first != run.second &&
          (least == nullptr || keyLess(keys[run.first], keys[least->first]))) {
        least = &run;
      }
    }
    return least == nullptr ? nullptr : &keys[least->first++];
  }
};

// Sorts the candidates in up to `threads` runs, side by side. The runs are
// walked in order rather than merged into a second table, which at 100,000
// devices on two threads took peak memory past the file's size (94.4 MB
// against 90.9 MB now, for a file of 91.8 MB), for 0.4 to 0.9 M more
// instructions at 20,000 devices.
SortedRuns sortKeys(Table<SortKey>& keys, unsigned threads, size_t minPart) {
  const auto less = [](const SortKey& a, const SortKey& b) { return keyLess(a, b); };
  const size_t runs = std::clamp<size_t>(keys.size() / std::max<size_t>(minPart, 1), 1, threads);
  SortedRuns sorted{keys, {}};
  for (size_t run = 0; run < runs; ++run) {
    sorted.bounds.push_back(partBounds(keys.size(), runs, run));
  }
  const auto sortRun = [&](size_t run) {
    const auto [begin, end] = sorted.bounds[run];
    std::sort(keys.begin() + static_cast<ptrdiff_t>(begin),
              keys.begin() + static_cast<ptrdiff_t>(end), less);
  };
  forEachPart(runs, threads, sortRun);  // on this thread alone for one run
  return sorted;
}

// Sorts the candidates by PrimaryIP and keeps, of those sharing one, the last;
// the others go to `collisions`, each with the one kept.
Table<const Device*> keyByPrimaryIP(Table<SortKey>& keys, std::vector<AddressCollision>& collisions,
                                    unsigned threads, size_t minPart) {
  SortedRuns sorted = sortKeys(keys, threads, minPart);
  Table<const Device*> devices;
  devices.reserve(keys.size());
  std::vector<const SortKey*> hidden;  // earlier candidates with the PrimaryIP of `held`
  const SortKey* held = sorted.next();
  while (held != nullptr) {
    const SortKey* const next = sorted.next();
    if (next != nullptr && samePrimaryIP(*held, *next)) {
      hidden.push_back(held);
    } else {
      for (const SortKey* h : hidden) collisions.push_back({held->device, h->device});
      hidden.clear();
      devices.push_back(held->device);
    }
    held = next;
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

// A record's identity name, and its hash when it has one.
struct IdentityName {
  std::string_view name;
  uint32_t hash = 0;
};

// The records' identity names in file order, for the grouping pass, with what
// the next records need asked for ahead: on a large file nearly every record,
// text and name lookup misses the cache. When record r is handed out, record
// r + kLookAhead's name is already trimmed and hashed and its slot in `index`
// asked for, record r + 2 * kLookAhead's texts are on their way, and record
// r + 3 * kLookAhead itself. Asking is only a hint: the names are the same
// without it. Measured gain: deduplicating 100,000 devices takes about a
// sixth less CPU time (45 ms against 53 ms, medians of interleaved runs of
// the micro benchmark), a whole run of 1,000,000 devices about 0.2 s less
// (median difference of 14 interleaved rounds, which spread by a second on
// this loaded machine), for 1.1 M more instructions at 20,000 devices.
class IdentityNamesAhead {
 public:
  IdentityNamesAhead(const DeviceEntries& records, const TextIndex& index)
      : records_(records), index_(index) {
    for (size_t step = 0; step < 2 * kLookAhead; ++step) advance(step);
  }

  // The identity name of the next record in file order.
  IdentityName next() {
    const IdentityName named = names_[next_ % kLookAhead];
    advance(next_ + 2 * kLookAhead);
    ++next_;
    return named;
  }

 private:
  // Far enough to hide a memory access behind the work on the records
  // between, near enough that what came is still in the cache.
  static constexpr size_t kLookAhead = 8;

  // One step of the pipeline: the name of record step - kLookAhead, the texts
  // of record `step`, and record step + kLookAhead.
  void advance(size_t step) {
    const size_t count = records_.size();
    if (step >= kLookAhead && step - kLookAhead < count) {
      const size_t r = step - kLookAhead;
      IdentityName& named = names_[r % kLookAhead];
      named.name = identityName(*records_[r].device);
      named.hash = named.name.empty() ? 0 : TextIndex::hashOf(named.name);
      if (!named.name.empty()) index_.prefetch(named.hash);
    }
    if (step < count) {
      const Device& device = *records_[step].device;
      prefetch(device.SysName.data());
      prefetch(device.PrimaryIP.data());
    }
    if (step + kLookAhead < count) {
      const Device& device = *records_[step + kLookAhead].device;
      prefetch(&device.SysName);
      prefetch(&device.PrimaryIP);
    }
  }

  const DeviceEntries& records_;
  const TextIndex& index_;
  IdentityName names_[kLookAhead];
  size_t next_ = 0;
};

// Asks for the first records of the groups after `g`, and their times, ahead
// of folding them (part of the gain measured above).
void prefetchGroupsAfter(const Table<Group>& groups, size_t g, const DeviceEntries& records) {
  if (g + 2 < groups.size()) prefetch(&records[groups[g + 2].first].device->LastSeen);
  if (g + 1 < groups.size()) {
    const Device& next = *records[groups[g + 1].first].device;
    prefetch(next.LastSeen.data());
    prefetch(next.FirstSeen.data());
  }
}

}  // namespace

DeviceMap deduplicateDevices(const DeviceDatabase& database, unsigned threads, size_t minPart) {
  DeviceMap map;
  const DeviceEntries& records = database.Devices;
  const size_t recordCount = records.size();
  if (recordCount == 0) return map;

  // One pass in file order: unnamed records become candidates at once, named
  // ones are chained to their group.
  Table<SortKey> keys;
  keys.reserve(recordCount);
  Table<Group> groups;
  Table<uint32_t> nextInGroup;
  TextIndex groupIndex;
  const auto nameOf = [&groups](uint32_t group) { return groups[group].name; };
  IdentityNamesAhead names(records, groupIndex);
  for (size_t r = 0; r < recordCount; ++r) {
    const Device& device = *records[r].device;
    const auto [name, hash] = names.next();
    if (name.empty()) {
      keys.push_back(sortKeyOf(device, r));
      continue;
    }
    if (nextInGroup.empty()) {
      nextInGroup.assign(recordCount, kNoRecord);
      groups.reserve(recordCount - r);
      groupIndex.reserve(recordCount - r, nameOf);
    }
    const auto record = static_cast<uint32_t>(r);
    const TextIndex::Lookup found = groupIndex.findOrAdd(name, hash, nameOf);
    if (found.added) {
      groups.push_back({name, record, record, 1, static_cast<uint32_t>(keys.size())});
      keys.push_back(sortKeyOf(device, recordCount + found.entry));
    } else {
      Group& group = groups[found.entry];
      nextInGroup[group.last] = record;
      group.last = record;
      ++group.size;
    }
  }

  // Then the groups of two or more records, each folded in file order. A
  // group of one record is that record, uncopied; its candidate is already in
  // place. Groups fold apart from one another, so ranges of them fold side by
  // side, each into storage of its own, which the map then takes over. With
  // the sort in runs below: at 20,000 devices on two threads the busier
  // thread of the whole run executes 158.5 M instructions instead of 166.2 M
  // (of 316.4 M in all), and a 100,000-device run takes no more minor faults
  // (about 1,422 either way).
  size_t mergedGroups = 0;
  for (const Group& group : groups) mergedGroups += group.size > 1 ? 1 : 0;
  if (mergedGroups > 0) {
    // One part a thread: each part's storage and scratch are fresh memory.
    const size_t parts =
        std::clamp<size_t>(mergedGroups / std::max<size_t>(minPart, 1), 1, std::max(threads, 1u));
    std::vector<MergeStorage> storage(parts);
    // About what a merged record takes with its lists; asking for the memory
    // in one go keeps it in few blocks: 240 fewer minor faults at 1,000,000
    // devices (3,874 against 4,114), at no cost in instructions.
    constexpr size_t kBytesPerMergedRecord = 1024;
    for (MergeStorage& part : storage) {
      part.arena.expect(mergedGroups / parts * kBytesPerMergedRecord);
    }
    const auto foldPart = [&](size_t part) {
      const auto [begin, end] = partBounds(groups.size(), parts, part);
      DeviceAccumulator accumulator;
      for (size_t g = begin; g < end; ++g) {
        prefetchGroupsAfter(groups, g, records);
        const Group& group = groups[g];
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
        const Device& merged = storage[part].keep(accumulator.finish(storage[part]));
        keys[group.key] = sortKeyOf(merged, orderOf(keys[group.key]));
      }
    };
    forEachPart(parts, threads, foldPart);  // on this thread alone for one part
    map.merged_ = std::make_unique<MergeStorage>(std::move(storage[0]));
    for (size_t part = 1; part < parts; ++part) {
      map.merged_->arena.adopt(std::move(storage[part].arena));
    }
  }

  map.devices_ = keyByPrimaryIP(keys, map.collisions_, threads, minPart);
  return map;
}

}  // namespace scan_report
