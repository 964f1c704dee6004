/*
 * Counts devices per subnet and ranks the results. Short prefixes are found through a hash table
 * with linear probing, whose slots hold the counts and point into a list of prefixes in entry
 * order; long prefixes and unknown addresses are counted apart. Growing moves the slots but leaves
 * that list alone, so merging and listing can follow entry order, not hash order.
 */
#include "report/subnet_counts.h"

#include <algorithm>
#include <cstring>

namespace scan_report {

namespace {

constexpr std::string_view kKeyTail = ".0/24";
constexpr std::string_view kUnknownKey = "unknown";
// Must be a power of two: growTable doubles it and uses size - 1 as a bit mask.
constexpr size_t kFirstSlots = 64;

}  // namespace

std::string SubnetCount::key() const {
  std::string text;
  text.reserve(head.size() + tail.size());
  appendKey(text);
  return text;
}

int compareKeys(const SubnetCount& a, const SubnetCount& b) {
  // Walks both joined texts byte by byte; only ties in count get here, so the
  // texts are never built.
  const size_t aSize = a.head.size() + a.tail.size();
  const size_t bSize = b.head.size() + b.tail.size();
  const size_t common = std::min(aSize, bSize);
  for (size_t i = 0; i < common; ++i) {
    const auto ac =
        static_cast<unsigned char>(i < a.head.size() ? a.head[i] : a.tail[i - a.head.size()]);
    const auto bc =
        static_cast<unsigned char>(i < b.head.size() ? b.head[i] : b.tail[i - b.head.size()]);
    if (ac != bc) return ac < bc ? -1 : 1;
  }
  if (aSize == bSize) return 0;
  return aSize < bSize ? -1 : 1;
}

bool subnetRankedBefore(const SubnetCount& a, const SubnetCount& b) {
  if (a.count != b.count) return a.count > b.count;
  return compareKeys(a, b) < 0;
}

void SubnetCounts::growTable() {
  std::vector<Slot, HugePageAllocator<Slot>> old = std::move(slots_);
  slots_.assign(std::max(kFirstSlots, old.size() * 2), Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entryPlusOne == 0) continue;
    // The mask has changed, so each entry needs a new place. Entries are distinct, so the probe
    // only looks for a free slot, and the doubled table has one.
    size_t i = packShort(shortPrefixes_[slot.entryPlusOne - 1]).hash & mask;
    while (slots_[i].entryPlusOne != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void SubnetCounts::merge(const SubnetCounts& other) {
  // Slots lie in hash order. Collecting their counts by entry first lets the loop below add
  // prefixes in the other object's entry order.
  std::vector<int64_t> counts(other.shortPrefixes_.size());
  for (const Slot& slot : other.slots_) {
    if (slot.entryPlusOne != 0) counts[slot.entryPlusOne - 1] = slot.count;
  }
  for (size_t entry = 0; entry < counts.size(); ++entry) {
    const std::string_view prefix = other.shortPrefixes_[entry];
    addShort(prefix, packShort(prefix), counts[entry]);
  }
  for (const auto& [prefix, count] : other.longPrefixes_) longPrefixes_[prefix] += count;
  unknown_ += other.unknown_;
}

std::vector<SubnetCount> SubnetCounts::entries() const {
  std::vector<SubnetCount> out(shortPrefixes_.size());
  for (const Slot& slot : slots_) {
    if (slot.entryPlusOne != 0) {
      // entryPlusOne is 0 for a free slot, hence the minus 1. Writing by index restores entry
      // order.
      out[slot.entryPlusOne - 1] = {shortPrefixes_[slot.entryPlusOne - 1], kKeyTail, slot.count};
    }
  }
  out.reserve(size());
  for (const auto& [prefix, count] : longPrefixes_) out.push_back({prefix, kKeyTail, count});
  // The unknown entry has an empty tail, so its key is plain "unknown" without ".0/24".
  if (unknown_ > 0) out.push_back({kUnknownKey, {}, unknown_});
  return out;
}

}  // namespace scan_report
