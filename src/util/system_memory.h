// How this program takes memory from the system: large buffers on huge pages,
// pages that are done with given back early, freed memory kept for reuse.
//
// The first touch of fresh memory costs a page fault per page, and on some
// machines tens of microseconds each; for buffers of many megabytes (the
// file's bytes, the device table, the arenas, deduplication's tables) that cost
// rivals the work itself. Huge pages cut the number of faults by a factor of
// 512, and memory kept for reuse is not faulted in again. All of this is
// advice: where the system lacks it, nothing changes but the speed.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace scan_report {

// The huge page size on common hardware.
inline constexpr size_t kHugePageSize = size_t{2} << 20;
// Buffers from this size on are worth backing with huge pages.
inline constexpr size_t kHugeBufferSize = 2 * kHugePageSize;

// Advises huge pages for the whole 2 MiB pages inside [data, data + size),
// which must be memory the caller owns and has not touched yet.
void adviseHugePages(void* data, size_t size);

// Gives the memory of the whole 2 MiB pages inside [data, data + size) back to
// the system at once. The range stays valid memory of the caller, but what it
// held is gone: the caller must never read it again (it may write it anew).
void releaseHugePages(void* data, size_t size);

// Makes the memory allocator of the whole process keep freed memory for
// later allocations instead of handing it back to the system, up to the
// largest blocks it allows for that. For programs that free and allocate the
// same large amounts again and again; call it first thing in main.
void keepFreedMemory();

// A standard allocator whose buffers of kHugeBufferSize bytes and more start
// on a huge page boundary and are advised huge pages; smaller ones are plain.
template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    void* p = ::operator new(bytes, alignmentFor(bytes));
    if (bytes >= kHugeBufferSize) adviseHugePages(p, bytes);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    ::operator delete(p, n * sizeof(T), alignmentFor(n * sizeof(T)));
  }

  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }

 private:
  static std::align_val_t alignmentFor(size_t bytes) {
    constexpr size_t kPlain =
        alignof(T) > alignof(std::max_align_t) ? alignof(T) : alignof(std::max_align_t);
    return std::align_val_t{bytes >= kHugeBufferSize ? kHugePageSize : kPlain};
  }
};

}  // namespace scan_report
