// A generated device database of a given size, for runs that need more than
// the fixtures hold: a pipe's capacity, or enough memory to run out of.
#pragma once

#include <string>

namespace scan_report::testing {

// `count` devices, each with its own system name, vendor, type and /24
// subnet, so that neither deduplication nor the report's tables collapse them.
inline std::string generatedDatabase(int count) {
  std::string json =
      R"({"version": "1", "total_devices": )" + std::to_string(count) + R"(, "devices": {)";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string ip =
        "10." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + ".1";
    if (i > 0) json += ",";
    json += "\n\"" + n + R"(": {"primary_ip": ")" + ip + R"(", "sys_name": "host-)" + n +
            R"(", "vendor": "Vendor )" + n + R"(", "device_type": "type )" + n +
            R"(", "scan_count": )" + std::to_string(i % 7) + R"(, "confidence_score": )" +
            std::to_string(i % 100) +
            R"(, "first_seen": "2024-06-01T14:05:40Z", "last_seen": "2024-06-03T14:05:40Z"})";
  }
  return json + "\n}}\n";
}

}  // namespace scan_report::testing
