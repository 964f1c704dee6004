#include "util/system_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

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

void keepFreedMemory() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Blocks up to the largest threshold the allocator accepts come from its
  // heap rather than from fresh mappings, and the heap is never trimmed.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace scan_report
