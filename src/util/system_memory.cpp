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
