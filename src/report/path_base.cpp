#include "report/path_base.h"

#include <cstddef>

namespace scan_report {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Length of `path` up to the separator that closes its `elements`-th element
// counted from `start`, or the whole length when the path ends first.
size_t endOfElements(std::string_view path, size_t start, int elements) {
  for (size_t i = start; i < path.size(); ++i) {
    if (isSeparator(path[i]) && --elements == 0) return i;
  }
  return path.size();
}

// True iff `path` continues at `at` with the letters "UNC" (any case) followed
// by a separator or the end.
bool hasUncMarker(std::string_view path, size_t at) {
  if (path.size() < at + 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    const char c = path[at + i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != "UNC"[i]) return false;
  }
  return path.size() == at + 3 || isSeparator(path[at + 3]);
}

size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return 0;
  // A device prefix: two separators, "." or "?", then a separator or the end.
  const bool device = path.size() >= 3 && (path[2] == '.' || path[2] == '?') &&
                      (path.size() == 3 || isSeparator(path[3]));
  if (!device) return endOfElements(path, 2, 2);  // \\host\share
  if (path.size() == 3) return 3;
  if (hasUncMarker(path, 4)) return endOfElements(path, 8, 2);  // \\.\UNC\host\share
  return endOfElements(path, 4, 1);                             // \\.\name
}

}  // namespace

std::string_view pathBase(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  path.remove_prefix(volumeLength(path));
  for (size_t i = path.size(); i > 0; --i) {
    if (isSeparator(path[i - 1])) {
      path.remove_prefix(i);
      break;
    }
  }
  if (path.empty()) return "\\";
  return path;
}

}  // namespace scan_report
