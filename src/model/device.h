// The records of the device database file, as the loader fills them.
//
// Records are plain views: texts are std::string_view and lists and maps are
// std::span (in a device record, their 12-byte forms from packed_view.h),
// pointing into storage that the owner of the records keeps alive
// (the arena of the loaded file, held by ReportGenerator; or the storage of a
// deduplicated map for merged records). Records are trivially copyable, so
// copying one is cheap and never deep. Every text is valid UTF-8 and may hold
// NUL bytes: never treat one as a C string.
//
// Maps from the file (devices, interfaces, snmp_data_by_ip, the maps to integer)
// are spans of key/value entries with unique keys. Where the file gave a key
// twice, the entry sits where the key first appeared and holds the later value.
// Apart from `DeviceDatabase::Devices`, entry order carries no meaning.
//
// An absent key leaves its field empty: empty text, 0, false, an empty span,
// an absent optional record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/packed_view.h"
#include "model/snmp_value.h"
#include "util/system_memory.h"

namespace scan_report {

// An interface of a device. Only its key is kept: the analysis and every
// output use no more than the number of interfaces, so the interface's record
// (name, address, status, type) is checked by the reading rules but not stored.
struct InterfaceEntry {
  std::string_view key;

  bool operator==(const InterfaceEntry&) const = default;
};

struct SnmpEntry {
  std::string_view ip;
  SnmpValue value;  // the two facts kept of the value (a JSON null is one too)

  bool operator==(const SnmpEntry&) const = default;
};

struct Device {
  PackedText ID;
  PackedText PrimaryIP;
  PackedList<PackedText> AllIPs;
  PackedList<PackedText> MACAddresses;
  PackedList<InterfaceEntry> Interfaces;
  PackedText Vendor;
  PackedText DeviceType;
  PackedText Model;
  PackedText SerialNumber;
  PackedText SysDescr;
  PackedText SysName;
  PackedText FirstSeen;
  PackedText LastSeen;
  PackedText LastScanID;
  PackedText IdentityMethod;
  PackedList<SnmpEntry> SNMPDataByIP;
  PackedText DetectionMethod;
  // The integers come last, so the 4-byte-aligned fields above leave no gap.
  int64_t ScanCount = 0;
  int64_t IdentityConfidence = 0;
  int64_t ConfidenceScore = 0;

  // Records are equal when every field holds the same content.
  bool operator==(const Device&) const = default;
};

struct CountEntry {
  std::string_view key;
  int64_t value = 0;
};

struct DatabaseStats {
  int64_t TotalDevices = 0;
  int64_t TotalSessions = 0;
  std::span<const CountEntry> VendorBreakdown;
  std::span<const CountEntry> TypeBreakdown;
  std::string_view LastScanDate;
  std::string_view OldestDevice;
  double AvgConfidence = 0;
  std::span<const CountEntry> DevicesPerSubnet;
  std::span<const CountEntry> ErrorStats;
};

struct DatabaseConfig {
  int64_t MaxSessions = 0;
  int64_t MaxDevices = 0;
  bool AutoCleanup = false;
  int64_t CleanupInterval = 0;
  bool BackupEnabled = false;
  int64_t BackupCount = 0;
  bool CompressBackups = false;
};

struct DeviceEntry {
  std::string_view key;  // the writer's identifier; not used by the analysis
  // Never null. Records sit apart from the table of entries, so a large
  // table stays small while it grows; every record without content (null,
  // {}, or only empty values) is one shared empty record.
  const Device* device = nullptr;
};

// The table of a database's entries. It is filled end to end, so a large one
// lives on huge pages: in a 100,000-device run on two threads, the second
// piece's table took 300 minor faults on plain pages.
using DeviceEntries = std::vector<DeviceEntry, HugePageAllocator<DeviceEntry>>;

struct DeviceDatabase {
  std::string_view Version;
  std::string_view LastUpdated;
  int64_t TotalDevices = 0;
  // In file order: where a key came twice, the entry keeps the position of its
  // first appearance and holds the later value.
  DeviceEntries Devices;
  // The file's scan sessions are checked by the reading rules but not kept:
  // nothing shows them, and a long list of them would cost memory for
  // nothing.
  std::optional<DatabaseStats> Statistics;
  std::optional<DatabaseConfig> Config;
};

}  // namespace scan_report
