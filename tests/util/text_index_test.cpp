// TextIndex: each text gets one entry, found again by its text alone, before
// and after the index turns from comparing into hashing, and when the hashes
// of different texts meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/hash_index.h"

namespace scan_report {
namespace {

class TextIndexTest : public ::testing::Test {
 protected:
  // The text of an entry, as the index asks for it.
  struct KeyOf {
    const std::vector<std::string>* keys;
    std::string_view operator()(uint32_t entry) const { return keys->at(entry); }
  };
  KeyOf keyOf() const { return {&keys_}; }

  // Looks `key` up under its own hash; adds it as the next entry when new.
  TextIndex::Lookup find(const std::string& key) {
    return remember(key, index_.findOrAdd(key, keyOf()));
  }
  // Looks `key` up under `hash`, as a caller that computed the hash ahead does.
  TextIndex::Lookup find(const std::string& key, uint32_t hash) {
    return remember(key, index_.findOrAdd(key, hash, keyOf()));
  }

  TextIndex::Lookup remember(const std::string& key, TextIndex::Lookup found) {
    if (found.added) keys_.push_back(key);
    return found;
  }

  TextIndex index_;
  std::vector<std::string> keys_;  // the entries' texts, by entry number
};

TEST_F(TextIndexTest, EachTextGetsOneEntryBeforeAndAfterHashing) {
  // Few entries are compared one by one; many go through the table, which
  // grows several times on the way.
  for (int count : {3, 500}) {
    index_.clear();
    keys_.clear();
    for (int i = 0; i < count; ++i) {
      const TextIndex::Lookup found = find("host-" + std::to_string(i));
      EXPECT_TRUE(found.added);
      EXPECT_EQ(found.entry, static_cast<uint32_t>(i));
    }
    for (int i = count - 1; i >= 0; --i) {
      const std::string key = "host-" + std::to_string(i);
      const TextIndex::Lookup found = i % 2 ? find(key) : find(key, TextIndex::hashOf(key));
      EXPECT_FALSE(found.added) << key;
      EXPECT_EQ(found.entry, static_cast<uint32_t>(i));
    }
    EXPECT_EQ(index_.size(), static_cast<size_t>(count));
  }
}

TEST_F(TextIndexTest, TextsWhoseHashesMeetGetEntriesOfTheirOwn) {
  // Enough entries that lookups go through the table, not one by one.
  constexpr int kFiller = 100;
  for (int i = 0; i < kFiller; ++i) ASSERT_TRUE(find("filler-" + std::to_string(i)).added);
  // Each "twin" text is looked up under the hash of the "host" text before
  // it, as if their hashes met; on through the table's growth. The twin must
  // be a new entry, and both must be found again under that hash.
  constexpr int kPairs = 300;
  const auto hostEntry = [](int i) { return static_cast<uint32_t>(kFiller + 2 * i); };
  for (int i = 0; i < kPairs; ++i) {
    const std::string host = "host-" + std::to_string(i);
    ASSERT_EQ(find(host).entry, hostEntry(i));
    const TextIndex::Lookup twin = find("twin-" + std::to_string(i), TextIndex::hashOf(host));
    EXPECT_TRUE(twin.added) << "twin-" << i << " taken for " << host;
    EXPECT_EQ(twin.entry, hostEntry(i) + 1);
  }
  for (int i = 0; i < kPairs; ++i) {
    const std::string host = "host-" + std::to_string(i);
    const uint32_t hash = TextIndex::hashOf(host);
    EXPECT_EQ(find(host, hash).entry, hostEntry(i));
    EXPECT_EQ(find("twin-" + std::to_string(i), hash).entry, hostEntry(i) + 1);
  }
  EXPECT_EQ(index_.size(), size_t{kFiller + 2 * kPairs});
}

}  // namespace
}  // namespace scan_report
