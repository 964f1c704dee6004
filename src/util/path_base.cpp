#include "util/path_base.h"

#include <algorithm>
#include <cstddef>

namespace scan_report {

namespace {

constexpr std::string_view kSeparators = "/\\";

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Where the `elements`-th element after the leading two separators ends: at
// the separator that closes it, or at the end of `path`.
size_t endOfElements(std::string_view path, int elements) {
  size_t at = 1;
  while (elements-- > 0 && at != std::string_view::npos) {
    at = path.find_first_of(kSeparators, at + 1);
  }
  return at == std::string_view::npos ? path.size() : at;
}

// A device prefix ("\\." or "\\?") followed by "UNC" in any letter case and a
// separator or the end. Clearing bit 0x20 folds only 'u', 'n' and 'c' onto
// 'U', 'N' and 'C'.
bool hasUncMarker(std::string_view path) {
  if (path.size() < 7 || (path[2] != '.' && path[2] != '?') || !isSeparator(path[3])) return false;
  for (size_t i = 0; i < 3; ++i) {
    if ((path[4 + i] & ~0x20) != "UNC"[i]) return false;
  }
  return path.size() == 7 || isSeparator(path[7]);
}

size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return 0;
  // "\\host\share", and alike "\\.\name" and "\\?\name", end after two
  // elements; "\\.\UNC\host\share" after four.
  return endOfElements(path, hasUncMarker(path) ? 4 : 2);
}

}  // namespace

std::string_view pathBase(std::string_view path) {
  if (path.empty()) return ".";
  path = path.substr(0, path.find_last_not_of(kSeparators) + 1);  // npos + 1 is 0
  // The last element starts after the last separator (at 0 without one), but
  // never inside the volume.
  const size_t start = std::max(volumeLength(path), path.find_last_of(kSeparators) + 1);
  if (start >= path.size()) return "\\";
  return path.substr(start);
}

}  // namespace scan_report
