// MapCollector: a key given again keeps its first place and takes the later
// value, also past the plain scan and when the hashes of different keys meet.
#include "model/map_collector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scan_report {
namespace {

struct Entry {
  std::string_view key;
  int value = 0;
};

// Every key hashes alike, so every lookup past the plain scan meets every
// other key's hash.
struct SameHash {
  uint32_t operator()(std::string_view) const { return 7; }
};

// Collects `keys` in order, each with its position as the value; returns what
// settleLast() said of each.
template <typename Collector>
std::vector<bool> collect(Collector& collector, const std::vector<std::string>& keys) {
  std::vector<bool> added;
  collector.start();
  for (size_t i = 0; i < keys.size(); ++i) {
    collector.append(keys[i]).value = static_cast<int>(i);
    added.push_back(collector.settleLast());
  }
  return added;
}

template <typename Collector>
void expectFirstPlacesAndLatestValues(Collector& collector) {
  // Distinct keys well past the plain scan, then each of them again (the
  // second time with a later value), then a new key after the repeats.
  std::vector<std::string> keys;
  constexpr int kDistinct = 100;
  for (int i = 0; i < kDistinct; ++i) keys.push_back("key-" + std::to_string(i));
  for (int i = kDistinct - 1; i >= 0; i -= 3) keys.push_back("key-" + std::to_string(i));
  keys.push_back("last");

  const std::vector<bool> added = collect(collector, keys);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(added[i], i < kDistinct || keys[i] == "last") << keys[i];
  }
  const std::vector<Entry>& entries = collector.entries();
  ASSERT_EQ(entries.size(), size_t{kDistinct + 1});
  for (int i = 0; i < kDistinct; ++i) {
    const Entry& entry = entries[static_cast<size_t>(i)];
    EXPECT_EQ(entry.key, "key-" + std::to_string(i));
    int latest = i;
    for (size_t k = kDistinct; k < keys.size(); ++k) {
      if (keys[k] == entry.key) latest = static_cast<int>(k);
    }
    EXPECT_EQ(entry.value, latest) << entry.key;
  }
  EXPECT_EQ(entries.back().key, "last");
}

TEST(MapCollector, RepeatedKeyKeepsItsFirstPlaceAndTakesTheLaterValue) {
  MapCollector<Entry, &Entry::key> collector;
  expectFirstPlacesAndLatestValues(collector);
  // Reused for a short map after a long one.
  EXPECT_EQ(collect(collector, {"a", "b", "a"}), (std::vector<bool>{true, true, false}));
  ASSERT_EQ(collector.entries().size(), 2u);
  EXPECT_EQ(collector.entries()[0].value, 2);
}

TEST(MapCollector, KeysWhoseHashesMeetStayApart) {
  MapCollector<Entry, &Entry::key, SameHash> collector;
  expectFirstPlacesAndLatestValues(collector);
}

}  // namespace
}  // namespace scan_report
