// MapCollector and BatchMapCollector: a key given again keeps its first place
// and takes the later value, also past the plain scan and when the hashes of
// different keys meet; the batch one settles to the same entries as the other.
#include "model/map_collector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

template <typename Collector>
constexpr bool kIsBatch = std::is_void_v<decltype(std::declval<Collector&>().settleLast())>;

// Collects `keys` in order, each with its position as the value; returns what
// settleLast() said of each (nothing for the batch collector).
template <typename Collector>
std::vector<bool> collect(Collector& collector, const std::vector<std::string>& keys) {
  std::vector<bool> added;
  collector.start();
  for (size_t i = 0; i < keys.size(); ++i) {
    collector.append(keys[i]).value = static_cast<int>(i);
    if constexpr (kIsBatch<Collector>) {
      collector.settleLast();
    } else {
      added.push_back(collector.settleLast());
    }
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
  if constexpr (!kIsBatch<Collector>) {
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(added[i], i < kDistinct || keys[i] == "last") << keys[i];
    }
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

// Both collectors, each with the seeded hash or with SameHash.
struct Indexed {
  template <typename Hash>
  using With = MapCollector<Entry, &Entry::key, Hash>;
};
struct Batch {
  template <typename Hash>
  using With = BatchMapCollector<Entry, &Entry::key, Hash>;
};
template <typename Kind>
class Collectors : public ::testing::Test {};
using CollectorKinds = ::testing::Types<Indexed, Batch>;
TYPED_TEST_SUITE(Collectors, CollectorKinds);

TYPED_TEST(Collectors, RepeatedKeyKeepsItsFirstPlaceAndTakesTheLaterValue) {
  using Collector = typename TypeParam::template With<SeededTextHash>;
  Collector collector;
  expectFirstPlacesAndLatestValues(collector);
  // Reused for a short map after a long one. The collector keeps views of
  // the keys, so they outlive its entries.
  const std::vector<std::string> keys = {"a", "b", "a"};
  const std::vector<bool> added = collect(collector, keys);
  if constexpr (!kIsBatch<Collector>) {
    EXPECT_EQ(added, (std::vector<bool>{true, true, false}));
  }
  ASSERT_EQ(collector.entries().size(), 2u);
  EXPECT_EQ(collector.entries()[0].value, 2);
}

TYPED_TEST(Collectors, KeysWhoseHashesMeetStayApart) {
  typename TypeParam::template With<SameHash> collector;
  expectFirstPlacesAndLatestValues(collector);
}

// Random keys from pools of several sizes (few repeats to nearly all
// repeats), with the entries asked for part-way and appending going on after:
// the same entries as MapCollector.
TEST(BatchMapCollector, SettlesAsTheIndexedCollector) {
  std::mt19937 random(11);
  for (const size_t count : {size_t{1}, size_t{2}, size_t{300}, size_t{3000}, size_t{40000}}) {
    for (const size_t pool : {size_t{1}, size_t{5}, count / 2 + 1, count * 4}) {
      std::vector<std::string> keys;
      for (size_t i = 0; i < count; ++i) keys.push_back("k" + std::to_string(random() % pool));
      MapCollector<Entry, &Entry::key> indexed;
      BatchMapCollector<Entry, &Entry::key> batch;
      collect(indexed, keys);
      batch.start();
      const size_t askAt = static_cast<size_t>(random() % (count + 1));
      for (size_t i = 0; i < count; ++i) {
        if (i == askAt) batch.entries();
        batch.append(keys[i]).value = static_cast<int>(i);
        batch.settleLast();
      }
      const std::vector<Entry>& expected = indexed.entries();
      const std::vector<Entry>& got = batch.entries();
      ASSERT_EQ(got.size(), expected.size()) << count << " keys from " << pool;
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].key, expected[i].key) << i;
        ASSERT_EQ(got[i].value, expected[i].value) << got[i].key;
      }
    }
  }
}

}  // namespace
}  // namespace scan_report
