// Counting by name, and the one order of the report's count-sorted lists.
//
// Every ranked list of the report (vendors, device types, subnets) puts the
// greater count first and, among equal counts, the byte-wise smaller name
// first. With that second key the order is total, so the same counts always
// print the same lines, whatever order the counting met the names in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/text_hash.h"

namespace scan_report {

// Hashes owned and viewed texts alike, so maps keyed by std::string can be
// searched with a std::string_view. The hash differs between runs, so nothing
// may depend on the order of a map's entries (nothing does: every list is
// ranked).
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return hashKey(text); }
};

// Counts under owned names (what a statistics record keeps).
using TextCounts = std::unordered_map<std::string, int64_t, TextHash, std::equal_to<>>;
// Counts under names viewed in records that outlive the map.
using ViewCounts = std::unordered_map<std::string_view, int64_t, TextHash, std::equal_to<>>;

struct NameCount {
  std::string_view name;
  int64_t count = 0;
};

// True iff `a` ranks before `b`: greater count, or equal count and byte-wise
// smaller name.
inline bool rankedBefore(const NameCount& a, const NameCount& b) {
  if (a.count != b.count) return a.count > b.count;
  return a.name < b.name;
}

// Offers `item` to `top`, a list kept sorted by `before` and holding at most
// `limit` items: the item is inserted at its place when there is room or when
// it ranks before the last one, which then drops out. Items that rank equal to
// the last one do not get in, so earlier offers win exact ties.
template <typename T, typename Before>
void keepTop(std::vector<T>& top, const T& item, size_t limit, Before before) {
  if (limit == 0) return;
  if (top.size() == limit && !before(item, top.back())) return;
  top.insert(std::upper_bound(top.begin(), top.end(), item, before), item);
  if (top.size() > limit) top.pop_back();
}

// The first `limit` entries of `counts` in ranked order (all of them when
// there are fewer). The names view the map's keys, so `counts` must outlive
// the result and stay unchanged.
template <typename Map>
std::vector<NameCount> topByCount(const Map& counts, size_t limit) {
  std::vector<NameCount> top;
  top.reserve(std::min(limit, counts.size()) + 1);
  for (const auto& [name, count] : counts) {
    keepTop(top, NameCount{name, count}, limit, rankedBefore);
  }
  return top;
}

// Every entry of `counts` in ranked order, by one sort. The names view the
// map's keys, as with topByCount.
template <typename Map>
std::vector<NameCount> rankAll(const Map& counts) {
  std::vector<NameCount> all;
  all.reserve(counts.size());
  for (const auto& [name, count] : counts) all.push_back(NameCount{name, count});
  std::sort(all.begin(), all.end(), rankedBefore);
  return all;
}

}  // namespace scan_report
