// The arena: allocations stay put and aligned, and no byte is handed out twice,
// across blocks of every size.
#include "util/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "util/system_memory.h"

namespace scan_report {
namespace {

// Texts of every length around the sizes of the moves that copy short ones.
TEST(Arena, AllocationsAreAlignedAndKeepTheirContents) {
  const auto textOf = [](int i) {
    std::string text =
        "text " + std::to_string(i) + std::string(40, static_cast<char>('a' + i % 26));
    text.resize(static_cast<size_t>(i % 41));
    return text;
  };
  Arena arena;
  std::vector<std::string_view> texts;
  for (int i = 0; i < 20000; ++i) {
    const size_t align = size_t{1} << (i % 5);
    void* p = arena.allocate(1 + i % 40, align);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    texts.push_back(arena.copyText(textOf(i)));
  }
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(texts[i], textOf(i));
}

TEST(Arena, NeverHandsOutAByteTwice) {
  Arena arena;
  std::set<const char*> seen;
  for (int i = 0; i < 5000; ++i) {
    // Now and then a request larger than the block in use.
    const size_t size = i % 500 == 0 ? size_t{100} << 10 : 1 + i % 64;
    auto* p = static_cast<char*>(arena.allocate(size, 1));
    for (size_t k = 0; k < size; ++k) ASSERT_TRUE(seen.insert(p + k).second);
  }
}

// Large blocks come from whole huge pages: aligned, zero-filled, every byte
// usable up to the size asked for, and given back whole (a wrong size would
// leave the sanitizer build's leak check or munmap to complain).
TEST(Arena, HugeBlocksAreWholeAlignedAndUsable) {
  Arena arena;
  arena.expect(size_t{5} << 20);
  for (int i = 0; i < 3; ++i) {
    const size_t size = (size_t{3} << 20) + 7;
    auto* p = static_cast<unsigned char*>(arena.allocate(size, 16));
    ASSERT_EQ(std::count(p, p + size, 0), static_cast<std::ptrdiff_t>(size));
    std::fill(p, p + size, static_cast<unsigned char>(i + 1));
    ASSERT_EQ(p[size - 1], i + 1);
  }
  void* block = takeHugeBlock(kHugeBufferSize + 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePageSize, 0u);
  giveBackHugeBlock(block, kHugeBufferSize + 1);
  std::vector<uint64_t, HugePageAllocator<uint64_t>> table(size_t{1} << 20, 7);
  table.resize(table.size() * 3, 9);
  EXPECT_EQ(table.front() + table.back(), 16u);
}

}  // namespace
}  // namespace scan_report
