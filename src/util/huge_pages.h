// Asking the system to back large buffers with huge pages, and giving pages
// that are done with back early.
//
// The first touch of fresh memory costs a page fault per page; for buffers of
// many megabytes (the file's bytes, the device table, the arenas) that cost
// rivals the parsing itself, and huge pages cut the number of faults by a factor of 512.
// This is advice only: where the system lacks it, nothing changes.
#pragma once

#include <cstddef>

namespace scan_report {

// The huge page size on common hardware.
inline constexpr size_t kHugePageSize = size_t{2} << 20;

// Advises huge pages for the whole 2 MiB pages inside [data, data + size),
// which must be memory the caller owns and has not touched yet.
void adviseHugePages(void* data, size_t size);

// Gives the memory of the whole 2 MiB pages inside [data, data + size) back to
// the system at once. The range stays valid memory of the caller, but what it
// held is gone: the caller must never read it again (it may write it anew).
// Where the system lacks this, nothing changes.
void releaseHugePages(void* data, size_t size);

}  // namespace scan_report
