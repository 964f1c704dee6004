// TextIndex: finds the entry that holds a given text in the sets and maps that
// deduplication and merging keep (group names, addresses, interface keys, SNMP
// addresses); see util/hash_index.h for the contract.
#pragma once

#include "util/hash_index.h"

namespace scan_report {

using TextIndex = HashIndex<>;

}  // namespace scan_report
