// HashIndex: finds the entry that holds a given text, for every set and map
// the program keeps by text (the loader's maps, deduplication's groups and
// merged lists, the report's counts). The entries live in the caller's
// storage, numbered 0, 1, 2, ... in the order they were added; the index holds
// only entry numbers and hashes, so it allocates nothing per entry and never
// copies a text. The caller gives the text of an entry through `keyOf(entry)`
// and never drops an entry except all of them, by clear().
//
// Up to kLinearLimit entries it compares texts one by one: most sets are that
// short, and hashing would cost more than comparing. Beyond that it is an
// open-addressing table with linear probing, a power of two in size and at
// most half full, so n entries cost about n lookups whatever the texts.
//
// The hash is `Hash`, by default the text hash seeded once per process, so
// nobody can prepare texts that collide. It only narrows the search: texts are
// always compared whole, so texts whose hashes meet keep entries of their own.
// Tests pass a `Hash` that gives every text the same value to show it. There
// are fewer than 2^32 - 1 entries.
//
// clear() costs at most the table's size and releases a large table, so an
// index reused for many small sets after one huge set stays cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "util/byte_words.h"
#include "util/prefetch.h"
#include "util/system_memory.h"
#include "util/text_hash.h"

namespace scan_report {

// The seeded text hash cut to 32 bits.
struct SeededTextHash {
  uint32_t operator()(std::string_view key) const { return static_cast<uint32_t>(hashKey(key)); }
};

template <typename Hash = SeededTextHash>
class HashIndex {
 public:
  static constexpr uint32_t kNotFound = UINT32_MAX;

  struct Lookup {
    uint32_t entry;  // the entry holding the text
    bool added;      // true when the text was new and got entry number size() - 1
  };

  static uint32_t hashOf(std::string_view key) { return Hash{}(key); }

  // Returns the entry for `key`, adding the next entry number when the text is
  // new. `keyOf(entry)` must give the text of any entry added before.
  template <typename KeyOf>
  Lookup findOrAdd(std::string_view key, const KeyOf& keyOf) {
    if (!hashing()) {
      const uint32_t entry = scan(key, keyOf);
      if (entry != kNotFound) return {entry, false};
      if (used_ < kLinearLimit) return {static_cast<uint32_t>(used_++), true};
      buildTable(kMinSlots, keyOf);
    }
    return findOrAdd(key, hashOf(key), keyOf);
  }

  // The same, for a caller that computed hashOf(key) ahead (to prefetch). Only
  // a hashing index reads `hash`.
  template <typename KeyOf>
  Lookup findOrAdd(std::string_view key, uint32_t hash, const KeyOf& keyOf) {
    if (!hashing()) return findOrAdd(key, keyOf);
    if ((used_ + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
    Slot& slot = slots_[probe(key, hash, keyOf)];
    if (slot.entryPlusOne != 0) return {slot.entryPlusOne - 1, false};
    slot = {static_cast<uint32_t>(used_ + 1), hash};
    return {static_cast<uint32_t>(used_++), true};
  }

  // The entry holding `key`, or kNotFound.
  template <typename KeyOf>
  uint32_t find(std::string_view key, const KeyOf& keyOf) const {
    if (!hashing()) return scan(key, keyOf);
    return slots_[probe(key, hashOf(key), keyOf)].entryPlusOne - 1;
  }

  // Starts loading the table slot where `hash` begins its probe.
  void prefetch(uint32_t hash) const {
    if (hashing()) scan_report::prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

  // Makes room for `entries` entries without growing. Only for an empty index.
  template <typename KeyOf>
  void reserve(size_t entries, const KeyOf& keyOf) {
    if (entries <= kLinearLimit) return;
    size_t slotCount = kMinSlots;
    while (slotCount < entries * 2) slotCount *= 2;
    if (slotCount > slots_.size()) buildTable(slotCount, keyOf);
  }

  // Adds the entries of `other` after this index's own, its entry e becoming
  // entry size() + e, as long as no text of `other` is here already; returns
  // whether none was. On false the index is left half joined: clear it.
  // `keyOf` gives the text of any entry of the joined numbering, `otherKeyOf`
  // that of an entry of `other`. Both hash alike (one `Hash`), so a text is
  // read only where hashes meet: joining costs a probe per entry of `other`,
  // not a hash of its text, which on a large map is a cache miss.
  template <typename KeyOf, typename OtherKeyOf>
  bool joinDistinct(const HashIndex& other, const KeyOf& keyOf, const OtherKeyOf& otherKeyOf) {
    const size_t joined = used_ + other.used_;
    if (!hashing()) buildTable(kMinSlots, keyOf);
    size_t slotCount = slots_.size();
    while (joined * 2 > slotCount) slotCount *= 2;
    if (slotCount > slots_.size()) rehash(slotCount);
    const auto base = static_cast<uint32_t>(used_);
    const auto joinOne = [&](uint32_t entry, uint32_t hash) {
      const size_t mask = slots_.size() - 1;
      size_t i = hash & mask;
      for (; slots_[i].entryPlusOne != 0; i = (i + 1) & mask) {
        if (slots_[i].hash == hash &&
            byte_words::sameText(keyOf(slots_[i].entryPlusOne - 1), otherKeyOf(entry))) {
          return false;
        }
      }
      slots_[i] = {base + entry + 1, hash};
      return true;
    };
    if (other.hashing()) {
      for (const Slot& slot : other.slots_) {
        if (slot.entryPlusOne != 0 && !joinOne(slot.entryPlusOne - 1, slot.hash)) return false;
      }
    } else {
      for (uint32_t entry = 0; entry < other.used_; ++entry) {
        if (!joinOne(entry, hashOf(otherKeyOf(entry)))) return false;
      }
    }
    used_ = joined;
    return true;
  }

  size_t size() const { return used_; }
  // True once the index hashes rather than compares one by one.
  bool hashing() const { return !slots_.empty(); }

  void clear() {
    if (slots_.size() > kMinSlots) {
      slots_ = {};
    } else {
      slots_.clear();
    }
    used_ = 0;
  }

 private:
  struct Slot {
    uint32_t entryPlusOne = 0;  // 0: empty
    uint32_t hash = 0;
  };
  static constexpr size_t kLinearLimit = 8;
  static constexpr size_t kMinSlots = 32;

  template <typename KeyOf>
  uint32_t scan(std::string_view key, const KeyOf& keyOf) const {
    for (uint32_t entry = 0; entry < used_; ++entry) {
      if (byte_words::sameText(keyOf(entry), key)) return entry;
    }
    return kNotFound;
  }

  // The slot holding `key`, or the empty slot where it would go.
  template <typename KeyOf>
  size_t probe(std::string_view key, uint32_t hash, const KeyOf& keyOf) const {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i].entryPlusOne != 0; i = (i + 1) & mask) {
      if (slots_[i].hash == hash && byte_words::sameText(keyOf(slots_[i].entryPlusOne - 1), key)) {
        break;
      }
    }
    return i;
  }

  // Places `slot` in the first free slot of its probe; the key is not there yet.
  void place(Slot slot) {
    const size_t mask = slots_.size() - 1;
    size_t i = slot.hash & mask;
    while (slots_[i].entryPlusOne != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }

  // Switches from comparing to hashing, indexing the entries added so far.
  template <typename KeyOf>
  void buildTable(size_t slotCount, const KeyOf& keyOf) {
    slots_.assign(slotCount, Slot{});
    for (uint32_t entry = 0; entry < used_; ++entry) place({entry + 1, hashOf(keyOf(entry))});
  }

  void rehash(size_t slotCount) {
    std::vector<Slot, HugePageAllocator<Slot>> old = std::move(slots_);
    slots_.assign(slotCount, Slot{});
    for (const Slot& slot : old) {
      if (slot.entryPlusOne != 0) place(slot);
    }
  }

  // On huge pages once large: with deduplication's tables, 2,200 fewer minor
  // faults at 100,000 devices (dedup/deduplicate.cpp).
  std::vector<Slot, HugePageAllocator<Slot>> slots_;
  size_t used_ = 0;
};

// The index of the sets and maps that deduplication and merging keep (group
// names, addresses, interface keys, SNMP addresses) and of the comparison.
using TextIndex = HashIndex<>;

}  // namespace scan_report
