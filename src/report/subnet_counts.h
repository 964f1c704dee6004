// Devices per /24 subnet key, counted without building a key text per device.
//
// A subnet key is "a.b.c.0/24" built from an address's first three pieces, or
// "unknown" for an address with fewer pieces. Counting goes by the viewed
// prefix "a.b.c" of each address, so the addresses must outlive the counts; a
// key text is built only where a caller asks for one. Two addresses give the
// same key iff they give the same prefix (or both give "unknown").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/ranking.h"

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
  // Counts one device under the subnet key of `ip`.
  void add(std::string_view ip);

  // Counts every device `other` counted, as if its addresses were added here
  // in the order it met them: keys new here come after the keys held.
  // `other`'s addresses must outlive these counts too.
  void merge(const SubnetCounts& other);

  // Number of distinct keys counted.
  size_t size() const { return byPrefix_.size() + (unknown_ > 0 ? 1 : 0); }

  // One entry per distinct key, in no defined order.
  std::vector<SubnetCount> entries() const;

 private:
  ViewCounts byPrefix_;
  int64_t unknown_ = 0;
};

}  // namespace scan_report
