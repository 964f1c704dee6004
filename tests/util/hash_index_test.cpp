// HashIndex: with every hash alike, each text still gets one entry and is found
// by its text alone, while the index compares one by one, once it hashes, and
// after clear().
#include "util/hash_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scan_report {
namespace {

struct SameHash {
  uint32_t operator()(std::string_view) const { return 7; }
};

std::string keyNumber(int i) { return std::string("k").append(std::to_string(i)); }

TEST(HashIndex, TextsWhoseHashesAllMeetKeepEntriesOfTheirOwn) {
  HashIndex<SameHash> index;
  std::vector<std::string> keys;
  const auto keyOf = [&keys](uint32_t entry) { return std::string_view(keys[entry]); };
  for (int count : {3, 200}) {  // a few compared one by one; many through the table
    index.clear();
    keys.clear();
    for (int i = 0; i < count; ++i) {
      const std::string key = keyNumber(i);
      EXPECT_EQ(index.find(key, keyOf), HashIndex<SameHash>::kNotFound) << key;
      const auto found = index.findOrAdd(key, keyOf);
      ASSERT_TRUE(found.added) << key;
      keys.push_back(key);
    }
    EXPECT_EQ(index.hashing(), count > 3);
    for (int i = 0; i < count; ++i) {
      const std::string key = keyNumber(i);
      EXPECT_EQ(index.find(key, keyOf), static_cast<uint32_t>(i)) << key;
      EXPECT_FALSE(index.findOrAdd(key, keyOf).added) << key;
    }
    // Near misses: a prefix, an extension, the empty text.
    for (std::string_view absent : {"k", "k10x", ""}) {
      EXPECT_EQ(index.find(absent, keyOf), HashIndex<SameHash>::kNotFound) << absent;
    }
    EXPECT_EQ(index.size(), static_cast<size_t>(count));
  }
}

}  // namespace
}  // namespace scan_report
