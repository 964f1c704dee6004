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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "util/byte_words.h"
#include "util/hash_index.h"
#include "util/system_memory.h"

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

 private:
  Entries entries_;
  HashIndex<KeyHash> index_;
};

// BatchMapCollector: the same map, for the one map that grows large (the
// devices), with the keys settled all at once rather than one by one. Each
// entry's key is hashed as it is settled, but looked for only when the entries
// are asked for: the hashes are sorted by a stable radix sort, so keys that
// repeat sit side by side, and the map then ends as MapCollector's would, in
// order of first appearance with the latest values. Keys whose hashes meet are
// compared whole, as in the index. Memory: 4 bytes per entry beside it, and 16
// more while sorting.
//
// An index lookup per key missed the cache on a large file, and the index grew
// through every power of two. Measured by CPU samples of reading the devices
// map (one thread, huge-page tunable, a loaded machine): 1,000,000 devices
// 0.75 s against 0.40 s, 100,000 devices 47 ms against 31 ms; 0.25 M more
// instructions at 20,000 devices.
template <typename Entry, std::string_view Entry::*kKey, typename KeyHash = SeededTextHash,
          typename Entries = std::vector<Entry>>
class BatchMapCollector {
 public:
  // Sort keys hold entry positions in 32 bits.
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
    if (settled_ != entries_.size()) settle();
    return entries_;
  }

  // Fills the empty `index` with the keys of entries(), entry numbers being
  // positions there, from the hashes already taken: a tight loop that asks
  // for each slot a few keys ahead, where reading the file between lookups
  // left each one a cache miss. For the reads of a file's pieces, whose
  // indexes are joined.
  void indexKeys(HashIndex<KeyHash>& index) {
    const Entries& settled = entries();
    const auto keyOf = [&settled](uint32_t entry) { return settled[entry].*kKey; };
    index.reserve(settled.size(), keyOf);
    constexpr size_t kAhead = 8;
    for (size_t e = 0; e < settled.size(); ++e) {
      if (e + kAhead < settled.size()) index.prefetch(hashes_[e + kAhead]);
      index.findOrAdd(settled[e].*kKey, hashes_[e], keyOf);
    }
  }

 private:
  // Radix digits of the 32-bit hash: up to three passes of 11 bits.
  static constexpr int kDigitBits = 11;
  static constexpr int kPasses = 3;

  // Scratch for `size` words, not initialised.
  class Scratch {
   public:
    explicit Scratch(size_t size)
        : size_(size), data_(HugePageAllocator<uint64_t>().allocate(size)) {}
    ~Scratch() { HugePageAllocator<uint64_t>().deallocate(data_, size_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    uint64_t* data() const { return data_; }

   private:
    size_t size_;
    uint64_t* data_;
  };

  // Fills `order` with (hash << 32 | position) for every entry and sorts it
  // by the hash's low kSortPasses * kDigitBits bits, using `spare`; returns
  // the one of the two that holds the result. Each pass is stable, so equal
  // low bits stay in position order. The pass count is a template parameter
  // so that the loops unroll.
  template <int kSortPasses>
  uint64_t* sortByLowBits(uint64_t* order, uint64_t* spare) const {
    const size_t n = hashes_.size();
    std::array<std::array<uint32_t, size_t{1} << kDigitBits>, kSortPasses> starts{};
    for (size_t i = 0; i < n; ++i) {
      const uint32_t hash = hashes_[i];
      order[i] = uint64_t{hash} << 32 | i;
      for (int pass = 0; pass < kSortPasses; ++pass) ++starts[pass][digit(hash, pass)];
    }
    for (auto& counts : starts) {
      uint32_t next = 0;
      for (uint32_t& count : counts) next += std::exchange(count, next);
    }
    for (int pass = 0; pass < kSortPasses; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        const uint64_t item = order[i];
        spare[starts[pass][digit(static_cast<uint32_t>(item >> 32), pass)]++] = item;
      }
      std::swap(order, spare);
    }
    return order;
  }

  void settle() {
    const size_t n = entries_.size();
    // Sorted by enough low bits of the hash that a run of equal low bits
    // rarely holds more than one key: at least two bits beyond the count's.
    int passes = 1;
    while (passes < kPasses && (size_t{1} << (passes * kDigitBits)) < n * 4) ++passes;
    const uint32_t runMask =
        passes * kDigitBits >= 32 ? UINT32_MAX : (uint32_t{1} << (passes * kDigitBits)) - 1;
    Scratch first(n), second(n);
    const uint64_t* const order = passes == 1   ? sortByLowBits<1>(first.data(), second.data())
                                  : passes == 2 ? sortByLowBits<2>(first.data(), second.data())
                                                : sortByLowBits<3>(first.data(), second.data());
    const auto runOf = [runMask](uint64_t item) {
      return static_cast<uint32_t>(item >> 32) & runMask;
    };

    // Runs of equal low bits: each distinct key of a run keeps its first
    // entry, which takes the value of its last; the others go.
    std::vector<uint32_t> dropped;
    std::vector<bool> done;
    for (size_t begin = 0, end; begin < n; begin = end) {
      end = begin + 1;
      while (end < n && runOf(order[end]) == runOf(order[begin])) ++end;
      if (end - begin == 1) continue;
      done.assign(end - begin, false);
      for (size_t i = begin; i < end; ++i) {
        if (done[i - begin]) continue;
        const auto first = static_cast<uint32_t>(order[i]);
        const std::string_view key = entries_[first].*kKey;
        uint32_t last = first;
        for (size_t j = i + 1; j < end; ++j) {
          const auto other = static_cast<uint32_t>(order[j]);
          if (done[j - begin] || order[j] >> 32 != order[i] >> 32 ||
              !byte_words::sameText(entries_[other].*kKey, key)) {
            continue;
          }
          done[j - begin] = true;
          dropped.push_back(other);
          last = other;
        }
        if (last != first) {
          entries_[first] = entries_[last];
          entries_[first].*kKey = key;
        }
      }
    }
    if (!dropped.empty()) {
      std::sort(dropped.begin(), dropped.end());
      size_t kept = 0;
      auto next = dropped.begin();
      for (size_t i = 0; i < n; ++i) {
        if (next != dropped.end() && *next == i) {
          ++next;
          continue;
        }
        entries_[kept] = entries_[i];
        hashes_[kept] = hashes_[i];
        ++kept;
      }
      entries_.resize(kept);
      hashes_.resize(kept);
    }
    settled_ = entries_.size();
  }

  static size_t digit(uint32_t hash, int pass) {
    return (hash >> (pass * kDigitBits)) & ((size_t{1} << kDigitBits) - 1);
  }

  Entries entries_;
  std::vector<uint32_t> hashes_;  // of each entry's key
  size_t settled_ = 0;            // entries settled so far (all of them, or none)
};

}  // namespace scan_report
