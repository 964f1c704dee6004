/*
 * Fixes which part of a path is shown: the last element, with slash and backslash both separating
 * and a leading volume dropped first. An empty path gives a dot, and one with nothing left but
 * separators or a volume gives a single backslash.
 */
#include "util/path_base.h"

#include <gtest/gtest.h>

#include <string_view>

namespace scan_report {
namespace {

TEST(PathBase, ShowsLastElementForEitherSeparatorAndAnyVolume) {
  struct Case {
    std::string_view path;
    std::string_view base;
  };
  // For a network path the server and share together are the volume, so neither is ever shown.
  // After the UNC marker, in either letter case, the volume also reaches through the share. Only a
  // colon in second place marks a drive, so c:d later in a path stays whole.
  const Case cases[] = {
      {"scanner_devices.json", "scanner_devices.json"},
      {"C:\\scans\\scanner_devices.json", "scanner_devices.json"},
      {"scans/scanner_devices.json", "scanner_devices.json"},
      {"scans\\scanner_devices.json", "scanner_devices.json"},
      {"/var/lib/scans/x.json", "x.json"},
      {"mixed\\dirs/and\\x.json", "x.json"},
      {"", "."},
      {"/", "\\"},
      {"\\", "\\"},
      {"///", "\\"},
      {"scans/", "scans"},
      {"scans\\//", "scans"},
      {"/scans/x.json/", "x.json"},
      {"C:", "\\"},
      {"C:\\", "\\"},
      {"C:x.json", "x.json"},
      {"1:x.json", "x.json"},  // any first byte makes a drive
      {":x.json", ":x.json"},  // a colon in first place does not
      {"\\\\server\\share", "\\"},
      {"\\\\server\\share\\", "\\"},
      {"\\\\server\\share\\x.json", "x.json"},
      {"//server/share/dir/x.json", "x.json"},
      {"\\\\server", "\\"},
      {"\\\\.\\C:\\x.json", "x.json"},
      {"\\\\?\\C:\\x.json", "x.json"},
      {"\\\\.\\pipe", "\\"},
      {"\\\\.", "\\"},
      {"\\\\.\\UNC\\server\\share", "\\"},
      {"\\\\.\\unc\\server\\share\\x.json", "x.json"},
      {"\\\\.\\UNCX\\server", "server"},  // not the UNC marker: a plain device
      {"a:b/c:d", "c:d"},
      {"dir/caf\xC3\xA9.json", "caf\xC3\xA9.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathBase(c.path), c.base) << c.path;
}

}  // namespace
}  // namespace scan_report
