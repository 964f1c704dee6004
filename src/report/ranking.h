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
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/hash_index.h"

namespace scan_report {

// Counts by name: one entry per distinct name, in the order the names came.
// `Name` is std::string for counts that own their names, std::string_view for
// counts under names viewed in records that outlive the map. Names are found
// through a HashIndex (util/hash_index.h) and compared whole.
template <typename Name>
class NameCounts {
 public:
  using value_type = std::pair<Name, int64_t>;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using iterator = const_iterator;
  using key_equal = std::equal_to<>;  // names compare as texts, owned or viewed

  NameCounts() = default;
  NameCounts(std::initializer_list<value_type> entries) {
    for (const auto& [name, count] : entries) emplace(name, count);
  }

  // The count of `name`, starting at 0 when the name is new.
  int64_t& operator[](std::string_view name) { return entries_[add(name, 0).entry].second; }
  // Adds `name` with `count` unless it is there; true when it was added.
  bool emplace(std::string_view name, int64_t count) { return add(name, count).added; }
  const_iterator find(std::string_view name) const {
    const uint32_t entry = index_.find(name, keyOf());
    return entry == HashIndex<>::kNotFound ? end() : begin() + entry;
  }

  // The count of `name`; throws std::out_of_range when the name is not there.
  int64_t at(std::string_view name) const {
    const const_iterator found = find(name);
    if (found == end()) throw std::out_of_range("no count under that name");
    return found->second;
  }

  void reserve(size_t count) { entries_.reserve(count); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // The same names with the same counts, in any order.
  friend bool operator==(const NameCounts& a, const NameCounts& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [name, count] : a) {
      const const_iterator found = b.find(name);
      if (found == b.end() || found->second != count) return false;
    }
    return true;
  }

 private:
  auto keyOf() const {
    return [this](uint32_t entry) { return std::string_view(entries_[entry].first); };
  }
  HashIndex<>::Lookup add(std::string_view name, int64_t count) {
    const HashIndex<>::Lookup found = index_.findOrAdd(name, keyOf());
    if (found.added) entries_.emplace_back(Name(name), count);
    return found;
  }

  std::vector<value_type> entries_;
  HashIndex<> index_;
};

// Counts under owned names (what a statistics record keeps).
using TextCounts = NameCounts<std::string>;
// Counts under names viewed in records that outlive the map.
using ViewCounts = NameCounts<std::string_view>;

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
