// Loading a database file on several threads, with the very result of the
// one-thread reader.
//
// parseInParallel cuts the file's devices object at member boundaries
// (model/device_split.h), parses the pieces on their own threads while this
// thread parses the rest of the file, and merges the devices in file order: an
// entry whose key came before keeps its first position and takes the later
// value, as in one pass. A piece starts where the piece before it ended, so
// when every piece parses, each cut was a true boundary and the result is the
// one-thread result. Cuts guessed from the file's layout are checked the same
// way, and when one does not hold, the pieces are cut again by a scan of the
// object. When the file cannot be cut, or anything fails to parse
// or read, it returns nothing and the caller reads the file on one thread,
// which gives the exact error with its line and column. So it does when a
// thread cannot be started or the pieces run out of memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/device_split.h"
#include "model/report_generator.h"

namespace scan_report {

// `read` gives the input's `size` bytes at any offset, from several threads at
// once (pread on a regular file, or bytes in memory); `threads` >= 2 is how
// many threads may parse at once.
std::optional<ReportGenerator> parseInParallel(const PositionalRead& read, uint64_t size,
                                               unsigned threads, const std::string& filename);

}  // namespace scan_report
