// A bump allocator for data that lives as long as its owner and needs no
// destructor: decoded texts, and the lists and maps of device records.
// Allocations never move once made, so views and spans into an arena stay
// valid for the arena's whole life. Moving an arena keeps every allocation
// where it is. Memory comes in blocks that grow to several megabytes, and only
// what is touched of a block is paid for.
//
// Blocks of a megabyte and more are whole huge pages (util/system_memory.h):
// an arena of a large file is touched end to end, and at 100,000 devices this
// took the run from 19,144 minor faults to 3,718 (system CPU, median of
// three: 0.23 to 0.17 s).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/byte_words.h"
#include "util/system_memory.h"

namespace scan_report {

class Arena {
 public:
  Arena() = default;
  Arena(Arena&&) noexcept = default;
  Arena& operator=(Arena&&) noexcept = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Returns `size` bytes aligned to `align` (a power of two up to 16).
  void* allocate(size_t size, size_t align) {
    size_t pad = (align - (reinterpret_cast<uintptr_t>(next_) & (align - 1))) & (align - 1);
    if (size + pad > remaining_) [[unlikely]] {
      grow(size + align);
      pad = (align - (reinterpret_cast<uintptr_t>(next_) & (align - 1))) & (align - 1);
    }
    char* p = next_ + pad;
    next_ = p + size;
    remaining_ -= size + pad;
    return p;
  }

  // Copies `items` into the arena and returns a span over the copy.
  template <typename T>
  std::span<const T> copy(std::span<const T> items) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (items.empty()) return {};
    T* p = static_cast<T*>(allocate(items.size_bytes(), alignof(T)));
    std::memcpy(static_cast<void*>(p), items.data(), items.size_bytes());
    return {p, items.size()};
  }

  // Copies `text` into the arena and returns a view of the copy.
  std::string_view copyText(std::string_view text) {
    const size_t n = text.size();
    if (n == 0) return {};
    char* p = static_cast<char*>(allocate(n, 1));
    byte_words::copy(p, text.data(), n);
    return {p, n};
  }

  // Takes over every block of `other`, whose allocations stay where they are
  // and now live as long as this arena; `other` is left empty.
  void adopt(Arena&& other) {
    for (Block& block : other.blocks_) blocks_.push_back(std::move(block));
    other.blocks_.clear();
    other.next_ = nullptr;
    other.remaining_ = 0;
  }

  // Tells the arena that about `bytes` will be allocated, so that it takes
  // few, large blocks from now on (none larger than kMaxBlockSize). Only
  // touched memory is paid for, so a generous estimate costs address space.
  void expect(size_t bytes) { blockSize_ = std::max(blockSize_, std::min(bytes, kMaxBlockSize)); }

 private:
  static constexpr size_t kMaxBlockSize = size_t{64} << 20;

  // Frees a block of `size` bytes: a huge block, or plain memory.
  struct BlockDeleter {
    size_t size;
    void operator()(char* block) const noexcept {
      if (size >= kHugeBufferSize) {
        giveBackHugeBlock(block, size);
      } else {
        ::operator delete(block, size);
      }
    }
  };
  using Block = std::unique_ptr<char[], BlockDeleter>;

  // Out of line, so that allocate() stays small enough to be inlined: a run
  // at 20,000 devices took 10 M instructions fewer (373.9 M to 363.9 M).
  [[gnu::noinline]] void grow(size_t atLeast) {
    size_t blockSize = std::max(blockSize_, atLeast);
    if (blockSize >= kHugeBufferSize) {
      blockSize = wholeHugePages(blockSize);
      blocks_.emplace_back(static_cast<char*>(takeHugeBlock(blockSize)), BlockDeleter{blockSize});
    } else {
      blocks_.emplace_back(static_cast<char*>(::operator new(blockSize)), BlockDeleter{blockSize});
    }
    next_ = blocks_.back().get();
    remaining_ = blockSize;
    // Grow blocks geometrically so a large file needs few of them.
    blockSize_ = std::min(blockSize_ * 2, kMaxBlockSize);
  }

  std::vector<Block> blocks_;
  char* next_ = nullptr;
  size_t remaining_ = 0;
  size_t blockSize_ = 64 << 10;
};

}  // namespace scan_report
