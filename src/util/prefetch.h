// A hint to start loading memory into the cache before it is read: for walks
// whose next steps are known (the loader's indexes, the deduplication's pass in
// file order, the walk of a map in address order) and would otherwise wait on a
// miss each. It never changes what a program computes, and it may fetch any
// address, valid or not: a hint never faults. Measured gain: with every hint
// turned off, the 100,000-device run took about an eighth more CPU time.
#pragma once

namespace scan_report {

inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace scan_report
