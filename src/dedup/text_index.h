// TextIndex: finds the entry that holds a given text, for the sets and maps that
// deduplication and merging keep (group names, addresses, interface keys, SNMP
// addresses). The entries themselves live in the caller's vector; the index
// holds only entry numbers, so it allocates nothing per entry and never copies
// a text.
//
// Open addressing with linear probing over a power-of-two table kept at most
// half full. Entry numbers are below 2^32 - 1. clear() costs at most the size
// of the table, and releases a large table, so an index reused for many small
// sets after one huge set stays cheap to clear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace scan_report {

class TextIndex {
 public:
  // Makes room for `entries` entries without growing.
  void reserve(size_t entries) {
    size_t wanted = kMinSlots;
    while (wanted < entries * 2) wanted *= 2;
    if (wanted > slots_.size()) rehash(wanted);
  }

  // Returns the entry number recorded for `key`. When there is none, records
  // `next` for it and returns `next`; so `result == next` tells a new key.
  // `keyOf(entry)` must give the text of any entry recorded before.
  template <typename KeyOf>
  uint32_t findOrAdd(std::string_view key, uint32_t next, const KeyOf& keyOf) {
    if ((used_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? kMinSlots : slots_.size() * 2);
    const uint32_t hash = hashOf(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.entryPlusOne == 0) {
        slot = {next + 1, hash};
        ++used_;
        return next;
      }
      if (slot.hash == hash && keyOf(slot.entryPlusOne - 1) == key) return slot.entryPlusOne - 1;
    }
  }

  size_t size() const { return used_; }

  void clear() {
    if (slots_.size() > kMinSlots) {
      slots_ = std::vector<Slot>();
    } else {
      std::fill(slots_.begin(), slots_.end(), Slot{});
    }
    used_ = 0;
  }

 private:
  struct Slot {
    uint32_t entryPlusOne = 0;  // 0: empty
    uint32_t hash = 0;
  };
  static constexpr size_t kMinSlots = 16;

  static uint32_t hashOf(std::string_view key) {
    const uint64_t h = std::hash<std::string_view>{}(key);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }

  void rehash(size_t slotCount) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slotCount, Slot{});
    const size_t mask = slotCount - 1;
    for (const Slot& slot : old) {
      if (slot.entryPlusOne == 0) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].entryPlusOne != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace scan_report
