#include "util/system_memory.h"

#include <sys/mman.h>

#include <cstdint>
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

void* takeHugeBlock(size_t bytes) {
  const size_t size = wholeHugePages(bytes);
  void* block = ::operator new (size, std::align_val_t{kHugePageSize});
  adviseHugePages(block, size);
  return block;
}

void giveBackHugeBlock(void* block, size_t bytes) noexcept {
  ::operator delete (block, wholeHugePages(bytes), std::align_val_t{kHugePageSize});
}

}  // namespace scan_report
