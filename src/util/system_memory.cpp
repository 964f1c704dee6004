#include "util/system_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace scan_report {

void adviseHugePages(void* data, size_t size) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = kHugePageSize;
  if (data == nullptr || size < kHugeBufferSize) return;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + size) & ~(kHugePage - 1);
  // A refusal (no transparent huge pages, an old kernel) only means ordinary
  // pages.
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void* takeHugeBlock(size_t bytes) {
  const size_t size = wholeHugePages(bytes);
  // Mapped with one spare huge page, then trimmed to an aligned block: the
  // kernel hands out page-aligned addresses only.
  void* mapped = ::mmap(nullptr, size + kHugePageSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (begin + kHugePageSize - 1) & ~uintptr_t{kHugePageSize - 1};
  if (aligned > begin) ::munmap(mapped, aligned - begin);
  const size_t tail = begin + size + kHugePageSize - (aligned + size);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
  adviseHugePages(block, size);
  return block;
}

void giveBackHugeBlock(void* block, size_t bytes) noexcept {
  if (block != nullptr) ::munmap(block, wholeHugePages(bytes));
}

}  // namespace scan_report
