// A realistic device database as text in memory, for the micro-benchmarks.
//
// generateDatabaseText(devices, seed) gives the same mix as generate_db.py
// (which writes the files of the whole-process benchmark): about 900 bytes a
// device; about 30% of the records share a system name with 1 to 4 others;
// 60% carry SNMP data (nested objects, arrays, numbers); 1 to 6 interfaces;
// several vendors, device types and subnets; sessions, statistics and a
// configuration. The same arguments always give the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace scan_report::bench {

std::string generateDatabaseText(size_t devices, uint64_t seed = 1);

}  // namespace scan_report::bench
