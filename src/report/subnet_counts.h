// Devices per /24 subnet key, counted without building a key text per device.
//
// A subnet key is "a.b.c.0/24" built from an address's first three pieces, or
// "unknown" for an address with fewer pieces. Counting goes by the viewed
// prefix "a.b.c" of each address, so the addresses must outlive the counts; a
// key text is built only where a caller asks for one. Two addresses give the
// same key iff they give the same prefix (or both give "unknown").
//
// A prefix of at most 16 bytes (every dotted IPv4 prefix) is counted in a
// table whose slot holds the prefix's bytes and its count, so a device costs
// one table access and never reads the text of an earlier device. Keyed by the
// viewed prefixes, each device read a slot, an entry and the text the entry
// viewed: three cache misses on a large file. Measured by CPU samples of the
// counting walk (one thread, huge-page tunable): 1,000,000 devices in 25,000
// subnets 0.62 s against 0.19 s, 100,000 devices 20 ms against 13 ms; 1.6 M
// fewer instructions at 20,000 devices. (Asking for the slot two devices
// ahead only moved the wait to reading the address: 0.26 s.) Longer prefixes
// are counted by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/ranking.h"
#include "util/system_memory.h"
#include "util/text.h"
#include "util/text_hash.h"

namespace scan_report {

// One subnet key as its two parts: the key text is `head` followed by `tail`.
struct SubnetCount {
  std::string_view head;
  std::string_view tail;
  int64_t count = 0;

  void appendKey(std::string& out) const { out.append(head).append(tail); }
  std::string key() const;
};

// Byte-wise three-way comparison of the key texts of `a` and `b`.
int compareKeys(const SubnetCount& a, const SubnetCount& b);

// Ranked order of subnets: greater count first, then byte-wise smaller key.
bool subnetRankedBefore(const SubnetCount& a, const SubnetCount& b);

class SubnetCounts {
 public:
  // Prefixes up to this length are packed into the table (see above).
  static constexpr size_t kMaxPackedPrefix = 16;

  // Counts one device under the subnet key of `ip`.
  void add(std::string_view ip);

  // Counts every device `other` counted, as if its addresses were added here
  // in the order it met them: keys new here come after the keys held.
  // `other`'s addresses must outlive these counts too.
  void merge(const SubnetCounts& other);

  // Number of distinct keys counted.
  size_t size() const {
    return shortPrefixes_.size() + longPrefixes_.size() + (unknown_ > 0 ? 1 : 0);
  }

  // One entry per distinct key, in no defined order.
  std::vector<SubnetCount> entries() const;

 private:
  // A prefix of at most kMaxPackedPrefix bytes: its bytes packed into two
  // words, which with its length tell it from every other such prefix, and
  // its hash.
  struct ShortKey {
    uint64_t head = 0;
    uint64_t tail = 0;
    uint64_t hash = 0;
    uint32_t length = 0;
  };
  // A short prefix (see ShortKey) and its count. Entry numbers give the order
  // the prefixes first came in.
  struct Slot {
    uint64_t head = 0;
    uint64_t tail = 0;
    int64_t count = 0;
    uint32_t length = 0;
    uint32_t entryPlusOne = 0;  // 0: empty
  };
  static_assert(sizeof(Slot) == 32, "two slots to a cache line");

  // The bytes of `text` (at most 16) in two words. For texts of one length
  // the words differ whenever the texts do: the loads overlap but cover every
  // byte.
  static void pack(std::string_view text, uint64_t& head, uint64_t& tail);
  static ShortKey packShort(std::string_view prefix);
  void addShort(std::string_view prefix, const ShortKey& key, int64_t count);
  void growTable();

  // Open addressing with linear probing, a power of two in size, at most half
  // full; hashed with the seeded text hash, so no set of addresses is made to
  // collide.
  std::vector<Slot, HugePageAllocator<Slot>> slots_;
  // The short prefixes in the order they first came, viewed in the addresses.
  std::vector<std::string_view> shortPrefixes_;
  ViewCounts longPrefixes_;
  int64_t unknown_ = 0;
};

// The per-device path is inline: with a call per step, 0.6 M instructions more
// at 20,000 devices.

inline void SubnetCounts::pack(std::string_view text, uint64_t& head, uint64_t& tail) {
  const char* p = text.data();
  const size_t n = text.size();
  if (n >= 8) {
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    head = first;
    tail = last;
  } else if (n > 0) {
    head = static_cast<unsigned char>(p[0]) |
           static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
    tail = 0;
  } else {
    head = tail = 0;
  }
}

inline SubnetCounts::ShortKey SubnetCounts::packShort(std::string_view prefix) {
  ShortKey key;
  pack(prefix, key.head, key.tail);
  key.length = static_cast<uint32_t>(prefix.size());
  key.hash = hashWords(key.head, key.tail ^ key.length);
  return key;
}

inline void SubnetCounts::add(std::string_view ip) {
  const std::optional<std::string_view> prefix = subnetPrefix(ip);
  if (!prefix) {
    ++unknown_;
  } else if (prefix->size() <= kMaxPackedPrefix) {
    addShort(*prefix, packShort(*prefix), 1);
  } else {
    ++longPrefixes_[*prefix];
  }
}

inline void SubnetCounts::addShort(std::string_view prefix, const ShortKey& key, int64_t count) {
  if ((shortPrefixes_.size() + 1) * 2 > slots_.size()) growTable();
  const size_t mask = slots_.size() - 1;
  for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.entryPlusOne == 0) {
      shortPrefixes_.push_back(prefix);
      slot = {key.head, key.tail, count, key.length, static_cast<uint32_t>(shortPrefixes_.size())};
      return;
    }
    if (slot.head == key.head && slot.tail == key.tail && slot.length == key.length) {
      slot.count += count;
      return;
    }
  }
}

}  // namespace scan_report
