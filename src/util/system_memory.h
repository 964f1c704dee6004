// How this program takes large buffers from the system: whole 2 MiB pages,
// advised as transparent huge pages.
//
// The first touch of fresh memory costs the kernel one page fault per 4 KiB
// page; for the arena and the tables of a large file, touched end to end, those
// faults rival the work itself. A 2 MiB-aligned block advised MADV_HUGEPAGE is
// backed by huge pages where the kernel allows it (transparent huge pages in
// "madvise" mode, the common default), one fault per 2 MiB. Where the kernel
// says no, the advice is dropped silently and the block is ordinary memory:
// only the speed changes, never what the program computes.
//
// Measured at 100,000 devices (92 MB file), without glibc's huge-page tunable:
// see the figures beside each use.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace scan_report {

// The huge page size on common hardware.
inline constexpr size_t kHugePageSize = size_t{2} << 20;
// Buffers from this size on are worth whole huge pages, even rounded up.
inline constexpr size_t kHugeBufferSize = kHugePageSize / 2;

// `bytes` rounded up to whole huge pages (bytes must leave room for that).
constexpr size_t wholeHugePages(size_t bytes) {
  return (bytes + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

// Advises huge pages for the whole 2 MiB pages inside [data, data + size),
// memory the caller owns and has not touched yet; nothing below
// kHugeBufferSize. Failure is silent.
void adviseHugePages(void* data, size_t size) noexcept;

// A fresh, zero-filled block of wholeHugePages(bytes) bytes, aligned to a huge
// page and advised huge pages. Throws std::bad_alloc when the system has no
// memory to give.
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
