#include "report/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/subnet_counts.h"
#include "util/text.h"

namespace scan_report {
namespace {

std::vector<std::string> names(const std::vector<NameCount>& entries) {
  std::vector<std::string> out;
  for (const NameCount& e : entries)
    out.push_back(std::string(e.name) + "=" + std::to_string(e.count));
  return out;
}

TEST(TopByCount, GreaterCountFirstThenNameByteWiseAndCut) {
  // Upper case sorts before lower case and a prefix before its extensions.
  const TextCounts counts = {{"zeta", 3}, {"acme", 3}, {"Acme", 3}, {"acme-x", 3},
                             {"b", 1},    {"a", 1},    {"top", 9}};
  EXPECT_EQ(
      names(topByCount(counts, 10)),
      (std::vector<std::string>{"top=9", "Acme=3", "acme=3", "acme-x=3", "zeta=3", "a=1", "b=1"}));
  EXPECT_EQ(names(topByCount(counts, 3)), (std::vector<std::string>{"top=9", "Acme=3", "acme=3"}));
  EXPECT_TRUE(topByCount(counts, 0).empty());
  EXPECT_TRUE(topByCount(TextCounts{}, 10).empty());
}

TEST(TopByCount, NamesWhoseHashesMeetAreCountedApart) {
  // The count maps with every hash alike: only their comparison of names
  // keeps near-identical names apart.
  struct SameHash {
    using is_transparent = void;
    size_t operator()(std::string_view) const noexcept { return 7; }
  };
  std::unordered_map<std::string, int64_t, SameHash, TextCounts::key_equal> owned;
  std::unordered_map<std::string_view, int64_t, SameHash, ViewCounts::key_equal> viewed;
  static const std::string_view kNames[] = {"acme", "Acme", "acme ", "acme", "", "acme", "Acme"};
  for (std::string_view name : kNames) {
    ++owned[std::string(name)];
    ++viewed[name];
  }
  const std::vector<std::string> expected = {"acme=3", "Acme=2", "=1", "acme =1"};
  EXPECT_EQ(names(topByCount(owned, 10)), expected);
  EXPECT_EQ(names(topByCount(viewed, 10)), expected);
  ASSERT_NE(owned.find(std::string_view("Acme")), owned.end());
  EXPECT_EQ(owned.find(std::string_view("Acme"))->second, 2);
}

TEST(KeepTop, AnyOfferOrderGivesTheHeadOfTheFullSort) {
  // Many equal counts, so the cut falls inside a run of ties.
  std::vector<std::string> storage;
  for (int i = 0; i < 60; ++i) storage.push_back(std::string("n").append(std::to_string(i)));
  std::vector<NameCount> all;
  for (int i = 0; i < 60; ++i) all.push_back({storage[static_cast<size_t>(i)], (i * 7) % 5});
  std::vector<NameCount> sorted = all;
  std::sort(sorted.begin(), sorted.end(), rankedBefore);
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(all.begin(), all.end(), random);
    for (size_t limit : {size_t{1}, size_t{10}, size_t{20}, size_t{60}, size_t{70}}) {
      std::vector<NameCount> top;
      for (const NameCount& item : all) keepTop(top, item, limit, rankedBefore);
      const std::vector<NameCount> expected(sorted.begin(),
                                            sorted.begin() + std::min(limit, sorted.size()));
      EXPECT_EQ(names(top), names(expected)) << "round " << round << " limit " << limit;
    }
  }
}

TEST(SubnetCounts, KeysCountedByPrefixAndRankedByKeyText) {
  SubnetCounts counts;
  for (const char* ip :
       {"10.1.2.3", "10.1.2.4", "10.1.2", "10.1.20.1", "10.1.2!.1", "::1", "10.1", ""}) {
    counts.add(ip);
  }
  EXPECT_EQ(counts.size(), 4u);
  std::vector<SubnetCount> entries = counts.entries();
  std::sort(entries.begin(), entries.end(), subnetRankedBefore);
  std::vector<std::string> keys;
  for (const SubnetCount& e : entries) keys.push_back(e.key() + "=" + std::to_string(e.count));
  // "10.1.2!.0/24" < "10.1.2.0/24" as texts although the prefix "10.1.2" is
  // the shorter one: the order is that of the whole keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"10.1.2.0/24=3", "unknown=3", "10.1.2!.0/24=1",
                                            "10.1.20.0/24=1"}));
}

// Prefixes of many lengths and bytes, counted in one table and in halves
// merged: the counts are those of a plain map by key text, and the merged
// entries come in the one table's order.
TEST(SubnetCounts, EveryPrefixLengthCountsLikeAMapByKeyText) {
  std::vector<std::string> ips;
  std::mt19937 random(7);
  // Prefixes ".<fill>." (pieces "", fill, ""): every length from the
  // shortest to past the packed ones, each with variants that differ from it
  // in one byte at every position of the fill.
  for (size_t length = 2; length <= SubnetCounts::kMaxPackedPrefix + 4; ++length) {
    const std::string base = "." + std::string(length - 2, 'x') + ".";
    for (size_t at = 0; at + 1 < length; ++at) {
      std::string prefix = base;
      if (at > 0) prefix[at] = static_cast<char>('a' + at % 26);
      const int repeats = 1 + static_cast<int>(random() % 3);
      for (int r = 0; r < repeats; ++r) ips.push_back(prefix + "." + std::to_string(r));
    }
  }
  for (int i = 0; i < 3000; ++i) {
    ips.push_back("10." + std::to_string(random() % 40) + "." + std::to_string(random() % 200) +
                  ".9");
  }
  ips.push_back("nodots");
  std::shuffle(ips.begin(), ips.end(), random);

  std::unordered_map<std::string, int64_t> expected;
  for (const std::string& ip : ips) ++expected[extractSubnet(ip)];
  const auto counted = [](const SubnetCounts& counts) {
    std::unordered_map<std::string, int64_t> keys;
    for (const SubnetCount& e : counts.entries()) {
      EXPECT_TRUE(keys.emplace(e.key(), e.count).second) << "twice: " << e.key();
    }
    EXPECT_EQ(keys.size(), counts.size());
    return keys;
  };
  SubnetCounts whole, first, second;
  for (size_t i = 0; i < ips.size(); ++i) {
    whole.add(ips[i]);
    (i < ips.size() / 2 ? first : second).add(ips[i]);
  }
  EXPECT_EQ(counted(whole), expected);
  first.merge(second);
  EXPECT_EQ(counted(first), expected);
  const auto keysInOrder = [](const SubnetCounts& counts) {
    std::vector<std::string> keys;
    for (const SubnetCount& e : counts.entries()) keys.push_back(e.key());
    return keys;
  };
  EXPECT_EQ(keysInOrder(first), keysInOrder(whole));
}

TEST(SubnetCounts, CompareKeysMatchesComparingBuiltTexts) {
  const std::vector<std::string> prefixes = {"10.1.2", "10.1.20", "10.1.2!", "10.1.2.0",
                                             "1",      "",        "unknown", "10.1.2.0/24"};
  std::vector<SubnetCount> all;
  for (const std::string& p : prefixes) all.push_back({p, ".0/24", 1});
  all.push_back({"unknown", "", 1});
  for (const SubnetCount& a : all) {
    for (const SubnetCount& b : all) {
      const int expected = a.key().compare(b.key());
      EXPECT_EQ(compareKeys(a, b), (expected > 0) - (expected < 0)) << a.key() << " " << b.key();
    }
  }
}

}  // namespace
}  // namespace scan_report
