// A bump allocator for data that lives as long as its owner and needs no
// destructor: decoded texts, and the lists and maps of device records.
// Allocations never move once made, so views and spans
// into an arena stay valid for the arena's whole life. Moving an arena keeps
// every allocation where it is.
//
// Blocks of several megabytes are backed by huge pages where the system has
// them (see system_memory.h): the first touch of fresh memory costs a fault per
// page, and an arena of a large file is touched end to end. Better still, an
// owner can lend the arena memory it is done with (the loader lends the bytes
// of the file it has decoded), which then costs nothing new at all.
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
    if (size + pad > remaining_) {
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
    if (text.empty()) return {};
    char* p = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
  }

  // Tells the arena that about `bytes` will be allocated, so that it takes
  // few, large blocks from now on (none larger than kMaxBlockSize). Only
  // touched memory is paid for, so a generous estimate costs address space.
  void expect(size_t bytes) { blockSize_ = std::max(blockSize_, std::min(bytes, kMaxBlockSize)); }

  // Lets the arena allocate from [data, data + size): memory that the lender
  // keeps valid for the arena's whole life and never uses again itself. Lent
  // memory is used before fresh memory, in the order lent; a region too small
  // for the allocation at hand is passed over.
  void lend(char* data, size_t size) {
    if (size == 0) return;
    if (onLentMemory_ && data == next_ + remaining_) {
      remaining_ += size;  // continues the region in use
    } else if (pendingNext_ < pending_.size() &&
               data == pending_.back().data + pending_.back().size) {
      pending_.back().size += size;
    } else {
      pending_.push_back({data, size});
    }
    capacity_ += size;
    // Fresh memory is paid for as it is touched, so stop touching it as soon
    // as lent memory is there; what is left of it serves when that runs out.
    if (!onLentMemory_) {
      spare_ = {next_, remaining_};
      remaining_ = 0;
      takeLentRegion(0);
    }
  }

  // Total bytes of the blocks held and the memory lent.
  size_t capacity() const { return capacity_; }

 private:
  static constexpr size_t kMaxBlockSize = size_t{64} << 20;

  // Frees a block of `size` bytes: a huge block, or plain memory.
  struct BlockDeleter {
    size_t size;
    void operator()(char* block) const {
      if (size >= kHugeBufferSize) {
        giveBackHugeBlock(block, size);
      } else {
        ::operator delete(block, size);
      }
    }
  };
  using Block = std::unique_ptr<char[], BlockDeleter>;

  struct Region {
    char* data;
    size_t size;
  };

  // Makes the next lent region of at least `atLeast` bytes the one in use.
  // Returns false when none is left.
  bool takeLentRegion(size_t atLeast) {
    while (pendingNext_ < pending_.size()) {
      const Region region = pending_[pendingNext_++];
      if (region.size >= atLeast) {
        next_ = region.data;
        remaining_ = region.size;
        onLentMemory_ = true;
        return true;
      }
    }
    pending_.clear();
    pendingNext_ = 0;
    return false;
  }

  void grow(size_t atLeast) {
    if (takeLentRegion(atLeast)) return;
    onLentMemory_ = false;
    if (spare_.size >= atLeast) {
      next_ = spare_.data;
      remaining_ = spare_.size;
      spare_ = {};
      return;
    }
    size_t blockSize = blockSize_;
    if (blockSize < atLeast) blockSize = atLeast;
    if (blockSize >= kHugeBufferSize) {
      blockSize = wholeHugePages(blockSize);
      blocks_.emplace_back(static_cast<char*>(takeHugeBlock(blockSize)), BlockDeleter{blockSize});
    } else {
      blocks_.emplace_back(static_cast<char*>(::operator new(blockSize)), BlockDeleter{blockSize});
    }
    next_ = blocks_.back().get();
    remaining_ = blockSize;
    capacity_ += blockSize;
    // Grow blocks geometrically so a large file needs few of them.
    blockSize_ = std::min(blockSize_ * 2, kMaxBlockSize);
  }

  std::vector<Block> blocks_;
  char* next_ = nullptr;
  size_t remaining_ = 0;
  bool onLentMemory_ = false;
  // Lent regions not used yet, from pending_[pendingNext_] on.
  std::vector<Region> pending_;
  size_t pendingNext_ = 0;
  // The rest of the fresh block that lent memory took over from.
  Region spare_ = {nullptr, 0};
  size_t blockSize_ = 64 << 10;
  size_t capacity_ = 0;
};

}  // namespace scan_report
