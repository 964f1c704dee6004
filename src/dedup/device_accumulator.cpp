/*
 * Folds records of one device into a running merged state and turns that state into a single
 * Device. A run goes through start, then add for each further record, then finish, which copies
 * the gathered lists into the storage's arena. Each list is a vector paired with an index that
 * stores positions in it, so the two must be cleared and grown together. Texts are held as views
 * into the given records and are never copied.
 */
#include "dedup/device_accumulator.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <span>

#include "model/device_rules.h"

namespace scan_report {

namespace {

// Tests against the bound before adding, because signed overflow is undefined. With a = kMax - 1
// and b = 2, a exceeds kMax - 2, so the result is kMax.
int64_t saturatingAdd(int64_t a, int64_t b) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

// Vendor and device type: the newer side's if known, else the older side's if
// known, else the newer side's.
std::string_view knownOrFallback(std::string_view newer, std::string_view older) {
  // When neither side is known the newer text stays as it is: newer "" and older "unknown" give
  // "".
  if (isKnownValue(newer) || !isKnownValue(older)) return newer;
  return older;
}

// Model and serial number: the newer side's unless empty.
std::string_view nonEmptyOrFallback(std::string_view newer, std::string_view older) {
  return newer.empty() ? older : newer;
}

// Copies `items` into `arena` as a mutable array (so it can still be sorted).
template <typename T>
T* copyToArena(Arena& arena, const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  T* p = static_cast<T*>(arena.allocate(items.size() * sizeof(T), alignof(T)));
  std::uninitialized_copy(items.begin(), items.end(), p);
  return p;
}

// Sorts the copy, not the set itself, since the index refers to entries by their position in the
// set.
std::span<const PackedText> sortedCopy(Arena& arena, const std::vector<PackedText>& items) {
  PackedText* p = copyToArena(arena, items);
  if (p == nullptr) return {};
  std::sort(p, p + items.size());
  return {p, items.size()};
}

}  // namespace

void DeviceAccumulator::start(const Device& first) {
  newest_ = &first;
  confidence_ = &first;
  vendor_ = first.Vendor;
  deviceType_ = first.DeviceType;
  model_ = first.Model;
  serialNumber_ = first.SerialNumber;
  firstSeen_ = first.FirstSeen;
  // The instant is kept beside its text so that later comparisons need not parse it again.
  firstSeenAt_ = parseTimestamp(first.FirstSeen);
  scanCount_ = first.ScanCount;

  ips_.clear();
  ipIndex_.clear();
  macs_.clear();
  macIndex_.clear();
  interfaces_.clear();
  interfaceIndex_.clear();
  snmp_.clear();
  snmpIndex_.clear();
  addAddresses(first.AllIPs, ips_, ipIndex_);
  addAddresses(first.MACAddresses, macs_, macIndex_);
  addInterfaces(first.Interfaces);
  // The map is empty here, so the flag matters only if the record lists one IP twice: the later
  // value then wins unless the held one renders longer.
  addSnmp(first.SNMPDataByIP, /*recordIsNewer=*/true);
}

void DeviceAccumulator::add(const Device& record, bool recordIsNewer) {
  const PointInTime recordFirstSeenAt = parseTimestamp(record.FirstSeen);
  if (recordIsNewer) {
    // The run so far is the older side.
    newest_ = &record;
    // A tie goes to the newer side, here the record, hence >=; the other branch needs a strict >
    // because there the run is the newer side.
    if (record.ConfidenceScore >= confidence_->ConfidenceScore) confidence_ = &record;
    vendor_ = knownOrFallback(record.Vendor, vendor_);
    deviceType_ = knownOrFallback(record.DeviceType, deviceType_);
    model_ = nonEmptyOrFallback(record.Model, model_);
    serialNumber_ = nonEmptyOrFallback(record.SerialNumber, serialNumber_);
    // Equal instants take the record's text too, as two different texts can name the same instant.
    if (!firstSeenAt_.before(recordFirstSeenAt)) {
      firstSeen_ = record.FirstSeen;
      firstSeenAt_ = recordFirstSeenAt;
    }
  } else {
    if (record.ConfidenceScore > confidence_->ConfidenceScore) confidence_ = &record;
    vendor_ = knownOrFallback(vendor_, record.Vendor);
    deviceType_ = knownOrFallback(deviceType_, record.DeviceType);
    model_ = nonEmptyOrFallback(model_, record.Model);
    serialNumber_ = nonEmptyOrFallback(serialNumber_, record.SerialNumber);
    if (recordFirstSeenAt.before(firstSeenAt_)) {
      firstSeen_ = record.FirstSeen;
      firstSeenAt_ = recordFirstSeenAt;
    }
  }
  scanCount_ = saturatingAdd(scanCount_, record.ScanCount);
  addAddresses(record.AllIPs, ips_, ipIndex_);
  addAddresses(record.MACAddresses, macs_, macIndex_);
  addInterfaces(record.Interfaces);
  addSnmp(record.SNMPDataByIP, recordIsNewer);
}

void DeviceAccumulator::addAddresses(std::span<const PackedText> addresses,
                                     std::vector<PackedText>& set, TextIndex& index) {
  // Reads the vector by reference, so it also sees entries pushed during the loop. A new text must
  // be pushed right after findOrAdd reports it, or the entry number would not match its position.
  const auto keyOf = [&set](uint32_t entry) { return set[entry].view(); };
  for (PackedText address : addresses) {
    if (index.findOrAdd(address, keyOf).added) set.push_back(address);
  }
}

void DeviceAccumulator::addInterfaces(std::span<const InterfaceEntry> entries) {
  // The first entry met for a key stays, whichever side is newer.
  const auto keyOf = [this](uint32_t entry) { return interfaces_[entry].key; };
  for (const InterfaceEntry& entry : entries) {
    if (interfaceIndex_.findOrAdd(entry.key, keyOf).added) interfaces_.push_back(entry);
  }
}

void DeviceAccumulator::addSnmp(std::span<const SnmpEntry> entries, bool recordIsNewer) {
  const auto keyOf = [this](uint32_t entry) { return snmp_[entry].ip; };
  for (const SnmpEntry& entry : entries) {
    const TextIndex::Lookup found = snmpIndex_.findOrAdd(entry.ip, keyOf);
    if (found.added) {
      snmp_.push_back(entry);
      continue;
    }
    SnmpValue& held = snmp_[found.entry].value;
    // The older side's value wins only with a strictly longer rendering.
    const uint64_t heldLength = held.renderedLength;
    const uint64_t incoming = entry.value.renderedLength;
    // With equal lengths the newer side wins: 10 held against 10 incoming is replaced only if the
    // record is newer. With 12 held, a newer 10 is dropped.
    const bool replace = recordIsNewer ? !(heldLength > incoming) : incoming > heldLength;
    if (replace) held = entry.value;
  }
}

Device DeviceAccumulator::finish(MergeStorage& storage) const {
  // The copied lists still point at the newest record's own, so all four are reassigned below,
  // even when empty.
  Device merged = *newest_;
  merged.AllIPs = sortedCopy(storage.arena, ips_);
  merged.MACAddresses = sortedCopy(storage.arena, macs_);
  if (const InterfaceEntry* p = copyToArena(storage.arena, interfaces_)) {
    merged.Interfaces = {p, interfaces_.size()};
  } else {
    merged.Interfaces = {};
  }
  if (const SnmpEntry* p = copyToArena(storage.arena, snmp_)) {
    merged.SNMPDataByIP = {p, snmp_.size()};
  } else {
    merged.SNMPDataByIP = {};
  }
  merged.Vendor = vendor_;
  merged.DeviceType = deviceType_;
  merged.Model = model_;
  merged.SerialNumber = serialNumber_;
  merged.FirstSeen = firstSeen_;
  merged.ScanCount = scanCount_;
  merged.IdentityMethod = confidence_->IdentityMethod;
  merged.IdentityConfidence = confidence_->IdentityConfidence;
  merged.ConfidenceScore = confidence_->ConfidenceScore;
  merged.DetectionMethod = confidence_->DetectionMethod;
  return merged;
}

Device mergeDevices(const Device& older, const Device& newer, MergeStorage& storage) {
  DeviceAccumulator accumulator;
  accumulator.start(newer);
  accumulator.add(older, /*recordIsNewer=*/false);
  return accumulator.finish(storage);
}

}  // namespace scan_report
