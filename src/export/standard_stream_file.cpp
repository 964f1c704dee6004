/*
 * Finds the file behind the path with stat, which follows links such as /dev/stdout, and compares
 * its device and inode with those fstat gives for descriptors 1 and 2, so nothing is opened or
 * changed.
 */
#include "export/standard_stream_file.h"

#include <sys/stat.h>

namespace scan_report {

std::optional<Error> refuseStandardStreamFile(const std::string& path) {
  struct stat target;
  if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return std::nullopt;
  const struct {
    int fd;
    const char* name;
  } streams[] = {{1, "standard output"}, {2, "standard error"}};
  for (const auto& stream : streams) {
    struct stat open;
    if (::fstat(stream.fd, &open) != 0) continue;  // closed: nothing to protect
    if (open.st_dev == target.st_dev && open.st_ino == target.st_ino) {
      return Error(path + " is the same file as " + stream.name);
    }
  }
  return std::nullopt;
}

}  // namespace scan_report
