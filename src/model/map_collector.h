// MapCollector: gathers the entries of a map as the reader meets them in a file
// and keeps their keys unique. When a key comes again, the entry where it first
// appeared is handed back so the later value can replace the earlier one; so
// entries stay in order of first appearance.
//
// Small maps are searched by a plain scan; past a few entries a hash index takes
// over, so a map of n entries costs about n lookups whatever the keys. The hash
// is seeded once per process, so crafted keys cannot be made to collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace scan_report {

// A seeded hash of `key`, for in-memory indexes only (it differs between runs).
uint64_t hashKey(std::string_view key);

template <typename Entry, std::string_view Entry::*kKey>
class MapCollector {
 public:
  // Indexes hold entry positions in 32 bits.
  static constexpr size_t kMaxEntries = UINT32_MAX - 1;

  // Starts a new map that already holds `existing` (whose keys are unique).
  void start(std::span<const Entry> existing = {}) {
    entries_.assign(existing.begin(), existing.end());
    slots_.clear();
  }

  void reserve(size_t count) { entries_.reserve(count); }
  bool full() const { return entries_.size() >= kMaxEntries; }

  // The entry for `key`: the one where the key first appeared, or else a new
  // value-initialised entry at the end (then `added` is true). The reference
  // stays valid until the next call. Requires !full().
  Entry& entryFor(std::string_view key, bool& added) {
    if (slots_.empty()) {
      if (entries_.size() < kScanLimit) {
        for (Entry& entry : entries_) {
          if (sameKey(entry.*kKey, key)) {
            added = false;
            return entry;
          }
        }
        added = true;
        return append(key);
      }
      rebuild(kScanLimit * 4);
    } else if ((entries_.size() + 1) * 2 > slots_.size()) {
      rebuild(slots_.size() * 2);
    }
    const uint32_t hash = static_cast<uint32_t>(hashKey(key));
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) {
        slots_[i] = (uint64_t{hash} << 32) | (entries_.size() + 1);
        added = true;
        return append(key);
      }
      if (static_cast<uint32_t>(slot >> 32) == hash) {
        Entry& entry = entries_[static_cast<uint32_t>(slot) - 1];
        if (sameKey(entry.*kKey, key)) {
          added = false;
          return entry;
        }
      }
    }
  }

  std::vector<Entry>& entries() { return entries_; }

 private:
  static constexpr size_t kScanLimit = 16;

  static bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
  }

  Entry& append(std::string_view key) {
    Entry& entry = entries_.emplace_back();
    entry.*kKey = key;
    return entry;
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
        place((uint64_t{static_cast<uint32_t>(hashKey(entries_[i].*kKey))} << 32) | (i + 1));
      }
    }
  }

  std::vector<Entry> entries_;
  // Empty, or one slot per power of two: 0 when free, else the key's 32-bit
  // hash over the entry's position plus one.
  std::vector<uint64_t> slots_;
};

}  // namespace scan_report
