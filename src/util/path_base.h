// The file name the report and the exports show for a database path.
//
// Both "\" and "/" separate path elements, whatever the platform, so a path
// typed for either kind of system shows its last element:
//   1. an empty path gives ".";
//   2. trailing separators are dropped;
//   3. a leading volume is dropped: a drive ("C:", any first byte followed by
//      a colon), or a prefix that starts with two separators: a share
//      ("\\host\share"), a device ("\\.\name", "\\?\name") or a share behind
//      the device prefix ("\\.\UNC\host\share", "UNC" in any letter case);
//   4. what follows the last separator is the result, or "\" when nothing is
//      left (the path held only separators and a volume).
// The result views `path` or a static text; it is never empty.
#pragma once

#include <string_view>

namespace scan_report {

std::string_view pathBase(std::string_view path);

}  // namespace scan_report
