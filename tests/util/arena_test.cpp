// The arena: allocations stay put and aligned, and lent memory is used before
// fresh memory, in the order lent, without ever handing out a byte twice.
#include "util/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace scan_report {
namespace {

bool within(const void* p, size_t size, const std::vector<char>& region) {
  const auto* c = static_cast<const char*>(p);
  return c >= region.data() && c + size <= region.data() + region.size();
}

// True iff [p, p + size) shares a byte with `region`.
bool overlaps(const void* p, size_t size, const std::vector<char>& region) {
  const auto begin = reinterpret_cast<uintptr_t>(p);
  const auto regionBegin = reinterpret_cast<uintptr_t>(region.data());
  return begin < regionBegin + region.size() && regionBegin < begin + size;
}

TEST(Arena, AllocationsAreAlignedAndKeepTheirContents) {
  Arena arena;
  std::vector<std::string_view> texts;
  for (int i = 0; i < 20000; ++i) {
    const size_t align = size_t{1} << (i % 5);
    void* p = arena.allocate(1 + i % 40, align);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    texts.push_back(arena.copyText("text " + std::to_string(i)));
  }
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(texts[i], "text " + std::to_string(i));
}

TEST(Arena, UsesLentMemoryFirstAndInOrder) {
  std::vector<char> first(1000), second(1000), far(5000);
  Arena arena;
  arena.allocate(100, 1);  // fresh memory, left when memory is lent
  arena.lend(first.data(), 600);
  void* a = arena.allocate(500, 1);
  EXPECT_TRUE(within(a, 500, first));
  // The rest of `first`, lent later, continues the region in use.
  arena.lend(first.data() + 600, 400);
  EXPECT_TRUE(within(arena.allocate(450, 1), 450, first));
  // Regions waiting to be used: one too small for the request is passed over.
  arena.lend(second.data(), 100);
  arena.lend(far.data(), 5000);
  void* big = arena.allocate(3000, 8);
  EXPECT_TRUE(within(big, 3000, far));
  // With lent memory used up, fresh memory again: nothing runs past the end
  // of a lent region.
  EXPECT_TRUE(within(arena.allocate(1000, 1), 1000, far));
  void* fresh = arena.allocate(2000, 1);
  for (const std::vector<char>* region : {&first, &second, &far}) {
    EXPECT_FALSE(overlaps(fresh, 2000, *region));
  }
}

TEST(Arena, NeverHandsOutAByteTwice) {
  std::vector<char> lent(1 << 16);
  Arena arena;
  std::set<const char*> seen;
  size_t lentSoFar = 0;
  for (int i = 0; i < 5000; ++i) {
    // Lending in steps that sometimes lag behind the allocations.
    if (i % 50 == 0 && lentSoFar < lent.size()) {
      const size_t step = std::min<size_t>(1500, lent.size() - lentSoFar);
      arena.lend(lent.data() + lentSoFar, step);
      lentSoFar += step;
    }
    const size_t size = 1 + i % 64;
    auto* p = static_cast<char*>(arena.allocate(size, 1));
    for (size_t k = 0; k < size; ++k) ASSERT_TRUE(seen.insert(p + k).second);
  }
}

}  // namespace
}  // namespace scan_report
