// The arena: allocations stay put and aligned, and no byte is handed out twice,
// across blocks of every size.
#include "util/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace scan_report {
namespace {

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

}  // namespace
}  // namespace scan_report
