// Doing one step of a run on several threads at once, for steps whose result
// must not depend on how many threads did them (the report's figures, the CSV
// rows).
//
// runOnThreads(threads, work) calls work(participant) once on the calling
// thread (participant 0) and once on each of up to threads - 1 helper threads
// (participants 1, 2, ...), and returns when every call has returned. Helper
// threads are started on first need and kept, idle, for later calls, from
// any thread; a helper does one call's work at a time. A thread that cannot
// be started (the system refuses one, or memory runs out) is simply not
// there: the calling thread always takes part,
// and the work must be handed out by claiming from a shared counter (as
// forEachPart does), never by participant number alone, so that the calls that
// did start do all of it. An exception that leaves a call is carried back:
// runOnThreads rethrows it once every call has returned (the calling thread's
// own first, else the lowest participant's).
//
// forEachPart(parts, threads, fn) calls fn(part) once for each part in
// [0, parts), on at most min(threads, parts) threads, each taking the next
// part not yet taken. After a call throws, no further part is started; the
// exception is rethrown as above. Which thread does which part is not fixed,
// so fn must write only to what its part owns.
//
// partBounds(count, parts, part) cuts [0, count) into `parts` consecutive
// ranges whose sizes differ by at most one, and gives the range of `part`.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace scan_report {

void runOnThreads(unsigned threads, const std::function<void(unsigned participant)>& work);

void forEachPart(size_t parts, unsigned threads, const std::function<void(size_t part)>& fn);

// [begin, end) of `part` (< parts) of [0, count); parts >= 1.
inline std::pair<size_t, size_t> partBounds(size_t count, size_t parts, size_t part) {
  const size_t base = count / parts, extra = count % parts;
  // The first `extra` parts hold one item more.
  const size_t begin = part * base + (part < extra ? part : extra);
  return {begin, begin + base + (part < extra ? 1 : 0)};
}

}  // namespace scan_report
