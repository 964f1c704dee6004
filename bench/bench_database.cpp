/*
 * Builds the text of a synthetic device database by appending JSON pieces to one string, without a
 * JSON library. generateDatabaseText draws the subnets, decides which consecutive records share a
 * name and has appendDevice write each record; sessions, statistics and configuration follow. The
 * random values come from one Random passed by reference, so adding or dropping a draw changes the
 * values drawn after it. The helpers only append, so pieces must be written in the order the JSON
 * needs, commas and closing braces included.
 */
#include "bench_database.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace scan_report::bench {
namespace {

// Entries are drawn with equal weight, so repeating one would raise its share. The empty entry is
// written out as an empty string; only the system description puts another word in its place.
constexpr std::array<std::string_view, 11> kVendors = {"Northwind Networks",
                                                       "Bastion Labs",
                                                       "Skylark Wireless",
                                                       "Corvid Systems",
                                                       "Pelican Computing",
                                                       "Orchard Devices",
                                                       "Inkwell Imaging",
                                                       "Voltaic Power",
                                                       "Tessera Systems",
                                                       "unknown",
                                                       ""};
constexpr std::array<std::string_view, 16> kTypes = {
    "router",  "switch", "firewall", "access_point", "wireless", "server", "workstation", "laptop",
    "printer", "ups",    "pdu",      "kvm",          "monitor",  "camera", "unknown",     ""};
constexpr std::array<std::string_view, 4> kMethods = {"snmp", "port_scan", "ping_sweep", "arp"};
constexpr std::array<std::string_view, 3> kIdentityMethods = {"mac", "snmp_sysname", "none"};

// A small, fast generator with a fixed sequence per seed (splitmix64).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    // The state is a plain counter that wraps at 2^64; the lines below scramble a copy of it, so
    // even a seed of 0 gives varied numbers.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high].
  int64_t between(int64_t low, int64_t high) {
    // Requires low <= high: with high one below low the divisor would be 0. For between(2, 5) the
    // remainder modulo 4 is 0 to 3, giving 2 to 5.
    return low + static_cast<int64_t>(next() % static_cast<uint64_t>(high - low + 1));
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  template <size_t N>
  std::string_view pick(const std::array<std::string_view, N>& items) {
    return items[next() % N];
  }

 private:
  uint64_t state_;
};

// Appends printf-style output.
template <typename... Args>
void appendFormat(std::string& out, const char* format, Args... args) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  // snprintf returns the length the whole text would have had, which can exceed the buffer. The
  // cap keeps the append to the 511 characters really written; longer output is cut, and a
  // negative result appends nothing.
  if (n > 0) out.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

// Writes the text between quotes without escaping it, so it must hold no quote, backslash or
// control character.
void appendText(std::string& out, std::string_view text) {
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

// Days stop at 28 so that each date exists in any month. yearFrom may be at most 2024, the upper
// end of the draw.
void appendTimestamp(std::string& out, Random& rng, int yearFrom) {
  appendFormat(out, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"",
               static_cast<int>(rng.between(yearFrom, 2024)), static_cast<int>(rng.between(1, 12)),
               static_cast<int>(rng.between(1, 28)), static_cast<int>(rng.between(0, 23)),
               static_cast<int>(rng.between(0, 59)), static_cast<int>(rng.between(0, 59)));
}

void appendDevice(std::string& out, Random& rng, size_t index, const std::string& name,
                  const std::vector<std::pair<int, int>>& subnets) {
  // The remainder needs at least one subnet; generateDatabaseText makes four or more.
  const auto [a, b] = subnets[rng.next() % subnets.size()];
  char ip[32];
  std::snprintf(ip, sizeof ip, "10.%d.%d.%d", a, b, static_cast<int>(rng.between(1, 254)));
  const std::string_view vendor = rng.pick(kVendors);
  const std::string_view type = rng.pick(kTypes);
  const int64_t interfaceCount = rng.between(1, 6);

  std::vector<std::string> ips = {ip};
  const int64_t ipCount = rng.between(1, 3);
  for (int64_t k = 1; k < ipCount; ++k) {
    char extra[32];
    // Further addresses keep the second octet and step the third, wrapping at 256: with b = 255
    // and k = 1 it becomes 0. As k is at most 2, the addresses of one device differ from each
    // other.
    std::snprintf(extra, sizeof extra, "10.%d.%d.%d", a, static_cast<int>((b + k) % 256),
                  static_cast<int>(rng.between(1, 254)));
    ips.emplace_back(extra);
  }

  appendFormat(out, "{\"id\":\"dev-%07zu\",\"primary_ip\":", index);
  appendText(out, ip);
  out.append(",\"all_ips\":[");
  for (size_t k = 0; k < ips.size(); ++k) {
    if (k > 0) out.push_back(',');
    appendText(out, ips[k]);
  }
  out.append("],\"mac_addresses\":[");
  const int64_t macCount = rng.between(1, 2);
  for (int64_t k = 0; k < macCount; ++k) {
    if (k > 0) out.push_back(',');
    // One draw supplies all six bytes, lowest first: 0x665544332211 is written as
    // 11:22:33:44:55:66. The top 16 bits go unused.
    const uint64_t bits = rng.next();
    appendFormat(
        out, "\"%02x:%02x:%02x:%02x:%02x:%02x\"", static_cast<unsigned>(bits & 0xff),
        static_cast<unsigned>((bits >> 8) & 0xff), static_cast<unsigned>((bits >> 16) & 0xff),
        static_cast<unsigned>((bits >> 24) & 0xff), static_cast<unsigned>((bits >> 32) & 0xff),
        static_cast<unsigned>((bits >> 40) & 0xff));
  }
  out.append("],\"interfaces\":{");
  for (int64_t k = 0; k < interfaceCount; ++k) {
    if (k > 0) out.push_back(',');
    appendFormat(out, "\"eth%d\":{\"name\":\"eth%d\",\"ip_address\":", static_cast<int>(k),
                 static_cast<int>(k));
    // Interfaces take the addresses in order, and those beyond the list get an empty one: with 2
    // addresses and 4 interfaces, eth2 and eth3 have none.
    appendText(out, k < static_cast<int64_t>(ips.size()) ? std::string_view(ips[k]) : "");
    out.append(",\"status\":");
    appendText(out, rng.between(0, 2) < 2 ? "up" : "down");
    if (rng.unit() < 0.5) out.append(",\"type\":\"ethernet\"");
    out.push_back('}');
  }
  out.append("},\"vendor\":");
  appendText(out, vendor);
  out.append(",\"device_type\":");
  appendText(out, type);
  if (rng.unit() < 0.7) {
    appendFormat(out, ",\"model\":\"M-%d\",\"serial_number\":\"SN%08d\"",
                 static_cast<int>(rng.between(100, 9999)),
                 static_cast<int>(rng.between(0, 99'999'999)));
  }
  // Collected apart because the description goes into the record now, while the SNMP object
  // belongs under a key written later. It stays empty for about 40% of devices, which leaves that
  // key with an empty object.
  std::string snmp;
  if (rng.unit() < 0.6) {
    std::string descr(vendor.empty() ? "Generic" : vendor);
    descr.push_back(' ');
    descr.append(type.empty() ? "device" : type);
    appendFormat(descr, ", firmware %d.%d.%d", static_cast<int>(rng.between(1, 9)),
                 static_cast<int>(rng.between(0, 20)), static_cast<int>(rng.between(0, 99)));
    out.append(",\"sys_descr\":");
    appendText(out, descr);
    appendText(snmp, ip);
    snmp.append(":{\"sys_descr\":");
    appendText(snmp, descr);
    appendFormat(snmp,
                 ",\"sys_uptime\":%lld,\"sys_object_id\":\"1.3.6.1.4.1.%d.%d\",\"if_count\":%d",
                 static_cast<long long>(rng.between(0, 1'000'000'000)),
                 static_cast<int>(rng.between(1000, 60000)), static_cast<int>(rng.between(1, 99)),
                 static_cast<int>(interfaceCount));
    appendFormat(snmp, ",\"load\":[%.2f,%.2f,%.2f]", rng.unit(), rng.unit(), rng.unit());
    // The two closing braces end the sensors and this address's entry; the brace of the enclosing
    // object comes after the collected text is appended.
    appendFormat(snmp, ",\"sensors\":{\"temp_c\":%.1f,\"fan_ok\":%s}}", 20 + 50 * rng.unit(),
                 rng.unit() < 0.9 ? "true" : "false");
  }
  if (!name.empty()) {
    out.append(",\"sys_name\":");
    appendText(out, name);
  }
  out.append(",\"first_seen\":");
  appendTimestamp(out, rng, 2023);
  out.append(",\"last_seen\":");
  appendTimestamp(out, rng, 2024);
  appendFormat(out, ",\"scan_count\":%d,\"last_scan_id\":\"scan-%05d\",\"identity_method\":",
               static_cast<int>(rng.between(1, 500)), static_cast<int>(rng.between(1, 99999)));
  appendText(out, rng.pick(kIdentityMethods));
  appendFormat(out, ",\"identity_confidence\":%d,\"snmp_data_by_ip\":{",
               static_cast<int>(rng.between(0, 100)));
  out.append(snmp);
  appendFormat(out, "},\"confidence_score\":%d,\"detection_method\":",
               static_cast<int>(rng.between(0, 100)));
  appendText(out, rng.pick(kMethods));
  out.push_back('}');
}

}  // namespace

std::string generateDatabaseText(size_t devices, uint64_t seed) {
  Random rng(seed);
  // About 40 devices share a subnet: 10,000 devices give 250 subnets. Each has only 254 host
  // numbers to draw from, so primary addresses can repeat. The minimum of 4 also keeps the list
  // from being empty for small counts.
  std::vector<std::pair<int, int>> subnets(std::max<size_t>(4, devices / 40));
  for (auto& [a, b] : subnets) {
    a = static_cast<int>(rng.between(0, 255));
    b = static_cast<int>(rng.between(0, 255));
  }

  std::string out;
  // Room for about 960 bytes a record plus the fixed parts, to avoid repeated growth; a longer
  // text still fits, at the cost of a reallocation.
  out.reserve(devices * 960 + 4096);
  out.append("{\n  \"version\": \"2.1\",\n  \"last_updated\": \"2024-06-03T14:05:40Z\",\n");
  appendFormat(out, "  \"total_devices\": %zu,\n  \"devices\": {\n", devices);
  size_t index = 0;
  std::string name;
  while (index < devices) {
    // About 30% of records share a name with 1 to 4 others.
    size_t group = 1;
    name.clear();
    // A tenth of the rounds make a group of 3.5 records on average, the rest a single one: 0.35 of
    // 1.25 records a round, or 28%, share a name. A fifth of the single records stay unnamed.
    if (rng.unit() < 0.1) {
      // Capped at the records left: at index 8 of 10, a draw of 5 gives 2. The loop condition
      // leaves at least one, so each round advances.
      group = std::min<size_t>(static_cast<size_t>(rng.between(2, 5)), devices - index);
      appendFormat(name, "host-%07zu", index);
    } else if (rng.unit() < 0.8) {
      appendFormat(name, "host-%07zu", index);
    }
    // The name, taken from the group's first index, is all its records share by design;
    // appendDevice draws addresses, vendor and the rest anew for each.
    for (size_t k = 0; k < group; ++k, ++index) {
      if (index > 0) out.append(",\n");
      appendFormat(out, "    \"dev-%07zu\": ", index);
      appendDevice(out, rng, index, name, subnets);
    }
  }
  out.append("\n  },\n  \"sessions\": [");
  // The statistics below state 20 sessions as fixed text, so the two must change together.
  for (int k = 0; k < 20; ++k) {
    if (k > 0) out.append(", ");
    appendFormat(out, "{\"id\": \"scan-%05d\", \"timestamp\": ", k);
    appendTimestamp(out, rng, 2023);
    appendFormat(out,
                 ", \"target_ip\": \"10.0.0.0/8\", \"scan_type\": \"full\", \"devices_found\": %d, "
                 "\"new_devices\": %d, \"duration\": \"%dm%ds\"}",
                 static_cast<int>(rng.between(0, 1000)), static_cast<int>(rng.between(0, 50)),
                 static_cast<int>(rng.between(0, 90)), static_cast<int>(rng.between(0, 59)));
  }
  out.append("],\n");
  appendFormat(out,
               "  \"statistics\": {\"total_devices\": %zu, \"total_sessions\": 20, "
               "\"avg_confidence\": 61.5, \"vendor_breakdown\": {\"Corvid Systems\": 10}, "
               "\"error_stats\": {\"snmp_timeout\": 3}},\n",
               devices);
  out.append(
      "  \"config\": {\"max_sessions\": 100, \"max_devices\": 2000000, \"auto_cleanup\": true, "
      "\"cleanup_interval\": 30, \"backup_enabled\": true, \"backup_count\": 5, "
      "\"compress_backups\": true}\n}\n");
  return out;
}

}  // namespace scan_report::bench
