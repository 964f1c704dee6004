// MapCollector: gathers the entries of a map as the reader meets them in a file
// and keeps their keys unique. Each entry is first appended and its value read
// in place; then settleLast() checks the key: when it came before, the later
// value moves into the entry where the key first appeared and the appended one
// goes. So entries stay in order of first appearance and hold the latest value.
//
// Keys are found through a HashIndex (util/hash_index.h), whose contract this
// shares: a map of n entries costs about n lookups whatever the keys, and keys
// whose hashes meet stay apart. `KeyHash` exists so tests can make every hash
// meet. (Asking for a key's index slot while its value is read measured no
// gain in CPU time at 100,000 or 1,000,000 devices, for 0.5 M more
// instructions at 20,000, and went.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/hash_index.h"

namespace scan_report {

template <typename Entry, std::string_view Entry::*kKey, typename KeyHash = SeededTextHash>
class MapCollector {
 public:
  // Indexes hold entry positions in 32 bits.
  static constexpr size_t kMaxEntries = UINT32_MAX - 1;

  // Empties the map for the next one.
  void start() {
    entries_.clear();
    index_.clear();
  }

  void reserve(size_t count) { entries_.reserve(count); }
  bool full() const { return entries_.size() >= kMaxEntries; }

  // Appends a value-initialised entry for `key`; the reference stays valid
  // until the next call. Requires !full(), and settleLast() before the next
  // append.
  Entry& append(std::string_view key) {
    Entry& entry = entries_.emplace_back();
    entry.*kKey = key;
    return entry;
  }

  // Settles the entry appended last: if its key came before, moves its value
  // into the earlier entry and drops it. Returns whether the key was new.
  bool settleLast() {
    const auto keyOf = [this](uint32_t entry) { return entries_[entry].*kKey; };
    const auto found = index_.findOrAdd(entries_.back().*kKey, keyOf);
    if (found.added) return true;
    Entry& first = entries_[found.entry];
    const std::string_view firstKey = first.*kKey;
    first = entries_.back();
    first.*kKey = firstKey;
    entries_.pop_back();
    return false;
  }

  std::vector<Entry>& entries() { return entries_; }

 private:
  std::vector<Entry> entries_;
  HashIndex<KeyHash> index_;
};

// BatchMapCollector: the same map, for the one map that grows large (the
// devices), with the keys settled all at once rather than one by one. Each
// entry's key is hashed as it is settled, but looked for only when the entries
// are asked for, in one tight loop over the index that asks for each slot a
// few keys ahead; the map then ends as MapCollector's would, in order of first
// appearance with the latest values. Keys whose hashes meet are compared
// whole. Memory: 4 bytes per entry beside it, and the index while settling.
//
// A lookup between reading one device and the next missed the cache on a
// large file; in a tight loop the misses overlap. Measured by CPU samples of
// reading the devices map (one thread, huge-page tunable, a loaded machine):
// 1,000,000 devices 0.75 s against 0.38 s, 100,000 devices 47 ms against
// 31 ms. (A stable radix sort of the hashes settled as fast, for 1.4 M more
// instructions at 20,000 devices.)
// `Entries` is the vector type that keeps the entries.
template <typename Entry, std::string_view Entry::*kKey, typename KeyHash = SeededTextHash,
          typename Entries = std::vector<Entry>>
class BatchMapCollector {
 public:
  // Indexes hold entry positions in 32 bits.
  static constexpr size_t kMaxEntries = UINT32_MAX - 1;

  void start() {
    entries_.clear();
    hashes_.clear();
    settled_ = 0;
  }

  // Makes room for `count` entries; only what is filled is touched.
  void reserve(size_t count) {
    entries_.reserve(count);
    hashes_.reserve(count);
  }
  bool full() const { return entries_.size() >= kMaxEntries; }

  // As MapCollector's: the reference stays valid until the next call.
  Entry& append(std::string_view key) {
    Entry& entry = entries_.emplace_back();
    entry.*kKey = key;
    return entry;
  }

  // Takes the entry appended last into the map; a key that came before is
  // found when the entries are asked for.
  void settleLast() { hashes_.push_back(KeyHash{}(entries_.back().*kKey)); }

  // The entries, each key once: where a key came again, in the place it first
  // came with the value it came with last. Appending may go on afterwards.
  Entries& entries() {
    if (settled_ != entries_.size()) {
      HashIndex<KeyHash> index;
      settleInto(index);
    }
    return entries_;
  }

  // Settles the entries as entries() does, through `index` (cleared first),
  // which then holds their keys, entry numbers being positions in entries():
  // for the reads of a file's pieces, whose indexes are joined.
  void settleInto(HashIndex<KeyHash>& index) {
    index.clear();
    const size_t n = entries_.size();
    size_t kept = 0;  // entries_[0, kept) are settled, the index's entries
    const auto keyOf = [this](uint32_t entry) { return entries_[entry].*kKey; };
    index.reserve(n, keyOf);
    constexpr size_t kAhead = 8;
    for (size_t e = 0; e < n; ++e) {
      if (e + kAhead < n) index.prefetch(hashes_[e + kAhead]);
      const auto found = index.findOrAdd(entries_[e].*kKey, hashes_[e], keyOf);
      if (found.added) {
        entries_[kept] = entries_[e];
        hashes_[kept] = hashes_[e];
        ++kept;
      } else {
        Entry& first = entries_[found.entry];
        const std::string_view firstKey = first.*kKey;
        first = entries_[e];
        first.*kKey = firstKey;
      }
    }
    entries_.resize(kept);
    hashes_.resize(kept);
    settled_ = kept;
  }

 private:
  Entries entries_;
  std::vector<uint32_t> hashes_;  // of each entry's key
  size_t settled_ = 0;            // entries settled so far (all of them, or none)
};

}  // namespace scan_report
