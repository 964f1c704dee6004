// A fast hash of texts, for the in-memory indexes of the loader, the
// deduplication and the report.
//
// It is seeded once per process, so nobody can prepare texts that collide in
// an index, and it differs between runs: never store it or let it decide an
// order that shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace scan_report {

uint64_t hashKey(std::string_view key);

// The same kind of hash of two words, for keys packed into them (seeded
// alike, so words of no set of keys are made to collide).
uint64_t hashWords(uint64_t first, uint64_t second);

}  // namespace scan_report
