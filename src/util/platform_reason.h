// The platform's reason for a failed system call, in the one form every
// fatal line uses: a lower-case phrase ("permission denied", "no space left on
// device"), whoever reports it (the loader, the exports, the driver).
#pragma once

#include <string>

#include "util/error.h"

namespace scan_report {

// The system's description of `errorNumber` (an errno value) with its first
// letter in lower case. A leading abbreviation in capitals stays as it is.
std::string platformReason(int errorNumber);

// An error whose message is platformReason(errorNumber).
inline Error platformError(int errorNumber) { return Error(platformReason(errorNumber)); }

}  // namespace scan_report
