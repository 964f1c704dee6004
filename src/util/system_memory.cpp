#include "util/system_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

namespace scan_report {

void adviseHugePages(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = kHugePageSize;
  // Smaller buffers gain little and may not even hold one whole huge page.
  if (data == nullptr || size < kHugeBufferSize) return;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) {
    // Failure only means ordinary pages.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)size;
#endif
}

void releaseHugePages(void* data, size_t size) {
#ifdef MADV_DONTNEED
  constexpr uintptr_t kHugePage = kHugePageSize;
  if (data == nullptr) return;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) {
    // Failure only means the memory stays.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }
#else
  (void)data;
  (void)size;
#endif
}

void prefaultPages(void* data, size_t size) {
#ifdef MADV_POPULATE_WRITE
  // Whole pages only: the range must start on a page boundary, and a page
  // shared with memory beyond the range is left alone.
  constexpr uintptr_t kPage = 4096;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const uintptr_t last = (begin + size) & ~(kPage - 1);
  if (last > first) {
    // Failure (an older system) only means the pages fault in when touched.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)size;
#endif
}

void keepFreedMemory() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Blocks up to the largest threshold the allocator accepts come from its
  // heap rather than from fresh mappings, and the heap is never trimmed.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

namespace {

// The huge blocks given back and not handed out again yet.
class HugeBlockCache {
 public:
  void* take(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count_; ++i) {
      if (blocks_[i].size == size) {
        void* block = blocks_[i].data;
        blocks_[i] = blocks_[--count_];
        return block;
      }
    }
    return nullptr;
  }

  bool keep(void* block, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == blocks_.size()) return false;
    blocks_[count_++] = {block, size};
    return true;
  }

 private:
  struct Block {
    void* data;
    size_t size;
  };
  std::mutex mutex_;
  std::array<Block, 16> blocks_{};
  size_t count_ = 0;
};

HugeBlockCache& hugeBlockCache() {
  // Never destroyed: blocks may be given back during static destruction.
  static HugeBlockCache* cache = new HugeBlockCache;
  return *cache;
}

}  // namespace

void* takeHugeBlock(size_t bytes) {
  const size_t size = wholeHugePages(bytes);
  if (void* block = hugeBlockCache().take(size)) return block;
  void* block = ::operator new (size, std::align_val_t{kHugePageSize});
  adviseHugePages(block, size);
  return block;
}

void giveBackHugeBlock(void* block, size_t bytes) noexcept {
  const size_t size = wholeHugePages(bytes);
  if (!hugeBlockCache().keep(block, size)) {
    ::operator delete (block, size, std::align_val_t{kHugePageSize});
  }
}

}  // namespace scan_report
