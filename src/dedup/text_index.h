// TextIndex: finds the entry that holds a given text, for the sets and maps that
// deduplication and merging keep (group names, addresses, interface keys, SNMP
// addresses). The entries themselves live in the caller's vector, numbered 0,
// 1, 2, ... in the order they were added; the index holds only entry numbers,
// so it allocates nothing per entry and never copies a text.
//
// Up to kLinearLimit entries it compares texts one by one: the lists of one
// record are short, and hashing them would cost more than comparing. Beyond
// that it is an open-addressing table with linear probing, a power of two in
// size and at most half full. There are fewer than 2^32 - 1 entries.
//
// clear() costs at most the table's size and releases a large table, so an
// index reused for many small sets after one huge set stays cheap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "util/prefetch.h"
#include "util/system_memory.h"
#include "util/text_hash.h"

namespace scan_report {

class TextIndex {
 public:
  struct Lookup {
    uint32_t entry;  // the entry holding the text
    bool added;      // true when the text was new and got entry number size() - 1
  };

  // Returns the entry for `key`, adding the next entry number when the text is
  // new. `keyOf(entry)` must give the text of any entry added before.
  template <typename KeyOf>
  Lookup findOrAdd(std::string_view key, const KeyOf& keyOf) {
    if (slots_.empty()) {
      for (uint32_t entry = 0; entry < used_; ++entry) {
        if (keyOf(entry) == key) return {entry, false};
      }
      if (used_ < kLinearLimit) return {static_cast<uint32_t>(used_++), true};
      buildTable(kMinSlots, keyOf);
    }
    return findOrAddHashed(key, hashOf(key), keyOf);
  }

  // The same, for a caller that computed hashOf(key) ahead (to prefetch).
  template <typename KeyOf>
  Lookup findOrAdd(std::string_view key, uint32_t hash, const KeyOf& keyOf) {
    if (slots_.empty()) return findOrAdd(key, keyOf);
    return findOrAddHashed(key, hash, keyOf);
  }

  // Starts loading the table slot where `hash` begins its probe.
  void prefetch(uint32_t hash) const {
    if (!slots_.empty()) scan_report::prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

  // Makes room for `entries` entries without growing. Only for an empty index.
  template <typename KeyOf>
  void reserve(size_t entries, const KeyOf& keyOf) {
    if (entries <= kLinearLimit) return;
    size_t slotCount = kMinSlots;
    while (slotCount < entries * 2) slotCount *= 2;
    if (slotCount > slots_.size()) buildTable(slotCount, keyOf);
  }

  size_t size() const { return used_; }

  void clear() {
    if (slots_.size() > kMinSlots) {
      slots_ = {};
    } else {
      slots_.clear();
    }
    used_ = 0;
  }

  static uint32_t hashOf(std::string_view key) { return static_cast<uint32_t>(hashKey(key)); }

 private:
  struct Slot {
    uint32_t entryPlusOne = 0;  // 0: empty
    uint32_t hash = 0;
  };
  static constexpr size_t kLinearLimit = 8;
  static constexpr size_t kMinSlots = 32;

  template <typename KeyOf>
  Lookup findOrAddHashed(std::string_view key, uint32_t hash, const KeyOf& keyOf) {
    if ((used_ + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.entryPlusOne == 0) {
        slot = {static_cast<uint32_t>(used_ + 1), hash};
        return {static_cast<uint32_t>(used_++), true};
      }
      if (slot.hash == hash && keyOf(slot.entryPlusOne - 1) == key) {
        return {slot.entryPlusOne - 1, false};
      }
    }
  }

  // Switches from comparing to hashing, indexing the entries added so far.
  template <typename KeyOf>
  void buildTable(size_t slotCount, const KeyOf& keyOf) {
    slots_.assign(slotCount, Slot{});
    const size_t mask = slotCount - 1;
    for (size_t entry = 0; entry < used_; ++entry) {
      const uint32_t hash = hashOf(keyOf(static_cast<uint32_t>(entry)));
      size_t i = hash & mask;
      while (slots_[i].entryPlusOne != 0) i = (i + 1) & mask;
      slots_[i] = {static_cast<uint32_t>(entry + 1), hash};
    }
  }

  void rehash(size_t slotCount) {
    std::vector<Slot, HugePageAllocator<Slot>> old = std::move(slots_);
    slots_.assign(slotCount, Slot{});
    const size_t mask = slotCount - 1;
    for (const Slot& slot : old) {
      if (slot.entryPlusOne == 0) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].entryPlusOne != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot, HugePageAllocator<Slot>> slots_;
  size_t used_ = 0;
};

}  // namespace scan_report
