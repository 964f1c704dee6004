#include "util/platform_reason.h"

#include <system_error>

namespace scan_report {

std::string platformReason(int errorNumber) {
  std::string reason = std::generic_category().message(errorNumber);
  // "Input/output error" becomes "input/output error"; a word that is all
  // capitals, such as an abbreviation, keeps its letters.
  if (reason.size() >= 2 && reason[0] >= 'A' && reason[0] <= 'Z' &&
      !(reason[1] >= 'A' && reason[1] <= 'Z')) {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return reason;
}

}  // namespace scan_report
