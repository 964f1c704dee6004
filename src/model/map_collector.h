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

// `Entries` is the vector type the entries are kept in.
template <typename Entry, std::string_view Entry::*kKey, typename KeyHash = SeededTextHash,
          typename Entries = std::vector<Entry>>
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
  // Sizes the index of an empty map for `count` keys, so it is not built
  // again and again as the map grows.
  void reserveKeys(size_t count) {
    index_.reserve(count, [this](uint32_t entry) { return entries_[entry].*kKey; });
  }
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

  Entries& entries() { return entries_; }
  // The index of the keys, entry numbers being positions in entries().
  HashIndex<KeyHash>& index() { return index_; }

 private:
  Entries entries_;
  HashIndex<KeyHash> index_;
};

}  // namespace scan_report
