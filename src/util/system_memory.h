// How this program takes memory from the system: large buffers on huge pages.
//
// The first touch of fresh memory costs a page fault per page, and on some
// machines tens of microseconds each; for buffers of many megabytes (the
// device table, the arenas, deduplication's tables) that cost
// rivals the work itself. Huge pages cut the number of faults by a factor of
// 512. None of this changes
// what a program computes: where the system lacks a feature, only the speed
// changes.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace scan_report {

// The huge page size on common hardware.
inline constexpr size_t kHugePageSize = size_t{2} << 20;
// Buffers from this size on are worth backing with huge pages, even where that
// rounds them up to whole huge pages.
inline constexpr size_t kHugeBufferSize = kHugePageSize / 2;

// `bytes` rounded up to whole huge pages.
constexpr size_t wholeHugePages(size_t bytes) {
  return (bytes + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

// Advises huge pages for the whole 2 MiB pages inside [data, data + size),
// which must be memory the caller owns and has not touched yet; nothing for a
// size below kHugeBufferSize.
void adviseHugePages(void* data, size_t size);

// A block of wholeHugePages(bytes) bytes, aligned to a huge page and advised
// huge pages.
void* takeHugeBlock(size_t bytes);
// Gives back a block of takeHugeBlock(bytes).
void giveBackHugeBlock(void* block, size_t bytes) noexcept;

// A standard allocator whose buffers of kHugeBufferSize bytes and more are
// huge blocks (takeHugeBlock); smaller ones are plain.
template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > (std::numeric_limits<size_t>::max() - kHugePageSize) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    const size_t bytes = n * sizeof(T);
    if (bytes < kHugeBufferSize) return static_cast<T*>(::operator new(bytes, kPlain));
    return static_cast<T*>(takeHugeBlock(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kHugeBufferSize) {
      ::operator delete(p, bytes, kPlain);
    } else {
      giveBackHugeBlock(p, bytes);
    }
  }

  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }

 private:
  static constexpr std::align_val_t kPlain{
      alignof(T) > alignof(std::max_align_t) ? alignof(T) : alignof(std::max_align_t)};
};

}  // namespace scan_report
