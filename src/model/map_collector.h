// MapCollector: gathers the entries of a map as the reader meets them in a file
// and keeps their keys unique. Each entry is first appended and its value read
// in place; then settleLast() checks the key: when it came before, the later
// value moves into the entry where the key first appeared and the appended one
// goes. So entries stay in order of first appearance and hold the latest value.
//
// Small maps are searched by a plain scan; past a few entries a hash index takes
// over, so a map of n entries costs about n lookups whatever the keys. The hash
// is seeded once per process, so crafted keys cannot be made to collide. The
// index slot of a key is fetched into the cache while its value is read.
//
// Keys whose hashes meet stay apart: the index only narrows the search, and
// keys are always compared whole. `KeyHash` exists so tests can make every
// hash meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "util/prefetch.h"
#include "util/text_hash.h"

namespace scan_report {

// The index's hash of a key: the seeded text hash cut to 32 bits.
struct MapKeyHash {
  uint32_t operator()(std::string_view key) const { return static_cast<uint32_t>(hashKey(key)); }
};

template <typename Entry, std::string_view Entry::*kKey, typename KeyHash = MapKeyHash>
class MapCollector {
 public:
  // Indexes hold entry positions in 32 bits.
  static constexpr size_t kMaxEntries = UINT32_MAX - 1;

  // Empties the map for the next one.
  void start() {
    entries_.clear();
    slots_.clear();
  }

  void reserve(size_t count) { entries_.reserve(count); }
  bool full() const { return entries_.size() >= kMaxEntries; }

  // Appends a value-initialised entry for `key`; the reference stays valid
  // until the next call. Requires !full(), and settleLast() before the next
  // append.
  Entry& append(std::string_view key) {
    if (slots_.empty() && entries_.size() >= kScanLimit) rebuild(kScanLimit * 4);
    if (!slots_.empty()) {
      pendingHash_ = KeyHash{}(key);
      prefetch(&slots_[pendingHash_ & (slots_.size() - 1)]);
    }
    Entry& entry = entries_.emplace_back();
    entry.*kKey = key;
    return entry;
  }

  // Settles the entry appended last: if its key came before, moves its value
  // into the earlier entry and drops it. Returns whether the key was new.
  bool settleLast() {
    const size_t last = entries_.size() - 1;
    const std::string_view key = entries_[last].*kKey;
    if (slots_.empty()) {
      for (size_t i = 0; i < last; ++i) {
        if (sameKey(entries_[i].*kKey, key)) return replaceWithLast(i);
      }
      return true;
    }
    const size_t mask = slots_.size() - 1;
    size_t i = pendingHash_ & mask;
    for (;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) break;
      if (static_cast<uint32_t>(slot >> 32) == pendingHash_) {
        const size_t position = static_cast<uint32_t>(slot) - 1;
        if (sameKey(entries_[position].*kKey, key)) return replaceWithLast(position);
      }
    }
    slots_[i] = (uint64_t{pendingHash_} << 32) | (last + 1);
    if (entries_.size() * 2 > slots_.size()) rebuild(slots_.size() * 2);
    return true;
  }

  std::vector<Entry>& entries() { return entries_; }

 private:
  static constexpr size_t kScanLimit = 16;

  static bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
  }

  bool replaceWithLast(size_t position) {
    const std::string_view firstKey = entries_[position].*kKey;
    entries_[position] = entries_.back();
    entries_[position].*kKey = firstKey;
    entries_.pop_back();
    return false;
  }

  // Makes an index of `size` slots (a power of two) over all entries.
  void rebuild(size_t size) {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(size, 0);
    const size_t mask = size - 1;
    auto place = [&](uint64_t slot) {
      size_t i = static_cast<uint32_t>(slot >> 32) & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    };
    if (!old.empty()) {
      for (uint64_t slot : old) {
        if (slot != 0) place(slot);
      }
    } else {
      for (size_t i = 0; i < entries_.size(); ++i) {
        place((uint64_t{KeyHash{}(entries_[i].*kKey)} << 32) | (i + 1));
      }
    }
  }

  std::vector<Entry> entries_;
  // Empty, or one slot per power of two: 0 when free, else the key's 32-bit
  // hash over the entry's position plus one.
  std::vector<uint64_t> slots_;
  uint32_t pendingHash_ = 0;
};

}  // namespace scan_report
