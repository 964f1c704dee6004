// The console block of a comparison: what compareDevices (changes.h) found,
// printed after the network analysis.
#pragma once

#include <cstddef>
#include <string_view>

#include "report/changes.h"
#include "util/writer.h"

namespace scan_report {

// At most this many devices of each group are printed.
inline constexpr size_t kChangesShown = 20;

// The heading "🔀 CHANGES SINCE <base name of oldPath>", a summary line with
// the four counts, then the new, the gone and the changed devices (groups
// without devices left out), each device on one line (primary IP, its
// displayName, vendor; the scanned-devices block's columns and cuts) and, for
// a changed one, one indented line per changed field: its name and
// fieldChangeText. At most kChangesShown devices a group, then
// "... and N more". Ends with an empty line.
void printChanges(const DeviceChanges& changes, std::string_view oldPath, Writer& out);

}  // namespace scan_report
