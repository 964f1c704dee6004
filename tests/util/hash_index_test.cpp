// HashIndex: with every hash alike, each text still gets one entry and is found
// by its text alone, while the index compares one by one, once it hashes, and
// after clear(); joining two indexes numbers the second's entries after the
// first's, and refuses when a text is in both.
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

// Joins an index of `first` texts with one of `second` texts (k0, k1, ...
// numbered on from where the first stopped, or starting again at k0 when
// `overlap`), each compared one by one or hashing.
TEST(HashIndex, JoiningNumbersTheSecondAfterTheFirstUnlessATextIsInBoth) {
  struct Case {
    int first;
    int second;
    bool overlap;
  };
  for (const Case c :
       {Case{3, 4, false}, Case{3, 200, false}, Case{200, 3, false}, Case{150, 200, false},
        Case{3, 4, true}, Case{150, 200, true}, Case{0, 5, false}, Case{5, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second) +
                 (c.overlap ? ", overlapping" : ""));
    std::vector<std::string> keys;
    std::vector<std::string> others;
    const auto keyOf = [&keys](uint32_t entry) { return std::string_view(keys[entry]); };
    const auto otherKeyOf = [&others](uint32_t entry) { return std::string_view(others[entry]); };
    HashIndex<SameHash> index;
    HashIndex<SameHash> other;
    for (int i = 0; i < c.first; ++i) {
      keys.push_back(keyNumber(i));
      ASSERT_TRUE(index.findOrAdd(keys.back(), keyOf).added);
    }
    for (int i = 0; i < c.second; ++i) {
      others.push_back(keyNumber(c.overlap ? i : c.first + i));
      ASSERT_TRUE(other.findOrAdd(others.back(), otherKeyOf).added);
    }
    // The joined numbering: the first's texts, then the other's.
    std::vector<std::string> joined = keys;
    joined.insert(joined.end(), others.begin(), others.end());
    const auto joinedKeyOf = [&joined](uint32_t entry) { return std::string_view(joined[entry]); };
    const bool distinct = index.joinDistinct(other, joinedKeyOf, otherKeyOf);
    EXPECT_EQ(distinct, !c.overlap || c.first == 0 || c.second == 0);
    if (!distinct) continue;
    EXPECT_EQ(index.size(), joined.size());
    for (size_t i = 0; i < joined.size(); ++i) {
      EXPECT_EQ(index.find(joined[i], joinedKeyOf), i) << joined[i];
    }
    // The joined index goes on taking texts.
    joined.push_back("new");
    EXPECT_TRUE(index.findOrAdd(joined.back(), joinedKeyOf).added);
    EXPECT_EQ(index.find("absent", joinedKeyOf), HashIndex<SameHash>::kNotFound);
  }
}

}  // namespace
}  // namespace scan_report
