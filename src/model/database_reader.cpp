#include "model/database_reader.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_cursor.h"
#include "model/key_match.h"
#include "model/map_collector.h"
#include "model/snmp_value_reader.h"
#include "util/system_memory.h"

namespace scan_report {
namespace {

// Fields of each record, in the order files usually write them. The enums
// index the tables.
constexpr std::string_view kDatabaseFields[] = {
    "version", "last_updated", "total_devices", "devices", "sessions", "statistics", "config"};
enum DatabaseField {
  kVersion,
  kLastUpdated,
  kTotalDevices,
  kDevices,
  kSessions,
  kStatistics,
  kConfig
};

constexpr std::string_view kDeviceFields[] = {"id",
                                              "primary_ip",
                                              "all_ips",
                                              "mac_addresses",
                                              "interfaces",
                                              "vendor",
                                              "device_type",
                                              "model",
                                              "serial_number",
                                              "sys_descr",
                                              "sys_name",
                                              "first_seen",
                                              "last_seen",
                                              "scan_count",
                                              "last_scan_id",
                                              "identity_method",
                                              "identity_confidence",
                                              "snmp_data_by_ip",
                                              "confidence_score",
                                              "detection_method"};
enum DeviceField {
  kDeviceId,
  kPrimaryIp,
  kAllIps,
  kMacAddresses,
  kInterfaces,
  kVendor,
  kDeviceType,
  kModel,
  kSerialNumber,
  kSysDescr,
  kSysName,
  kFirstSeen,
  kLastSeen,
  kScanCount,
  kLastScanId,
  kIdentityMethod,
  kIdentityConfidence,
  kSnmpDataByIp,
  kConfidenceScore,
  kDetectionMethod
};

constexpr std::string_view kInterfaceFields[] = {"name", "ip_address", "status", "type"};
enum InterfaceField { kName, kIpAddress, kStatus, kType };

constexpr std::string_view kSessionFields[] = {
    "id", "timestamp", "target_ip", "scan_type", "devices_found", "new_devices", "duration"};
enum SessionField {
  kSessionId,
  kTimestamp,
  kTargetIp,
  kScanType,
  kDevicesFound,
  kNewDevices,
  kDuration
};

constexpr std::string_view kStatisticsFields[] = {
    "total_devices", "total_sessions", "vendor_breakdown",   "type_breakdown", "last_scan_date",
    "oldest_device", "avg_confidence", "devices_per_subnet", "error_stats"};
enum StatisticsField {
  kStatsTotalDevices,
  kTotalSessions,
  kVendorBreakdown,
  kTypeBreakdown,
  kLastScanDate,
  kOldestDevice,
  kAvgConfidence,
  kDevicesPerSubnet,
  kErrorStats
};

constexpr std::string_view kConfigFields[] = {"max_sessions",     "max_devices",    "auto_cleanup",
                                              "cleanup_interval", "backup_enabled", "backup_count",
                                              "compress_backups"};
enum ConfigField {
  kMaxSessions,
  kMaxDevices,
  kAutoCleanup,
  kCleanupInterval,
  kBackupEnabled,
  kBackupCount,
  kCompressBackups
};

// Nesting levels of the objects that hold each record's members; a skipped or
// SNMP value sits one level below its holder.
constexpr int kDatabaseLevel = 1;
constexpr int kSectionLevel = 2;    // statistics, config, the devices map
constexpr int kDeviceLevel = 3;     // also a session
constexpr int kDeviceMapLevel = 4;  // interfaces, snmp_data_by_ip
constexpr int kInterfaceLevel = 5;

// The device map is sized from the input up front, so it rarely moves while it
// grows; a typical device takes well over this many bytes of the file.
constexpr size_t kBytesPerDeviceEstimate = 512;
constexpr size_t kMaxDeviceEstimate = size_t{1} << 22;

bool startsValue(unsigned char c) {
  switch (c) {
    case '"':
    case '{':
    case '[':
    case 't':
    case 'f':
    case 'n':
    case '-':
      return true;
    default:
      return c >= '0' && c <= '9';
  }
}

bool startsNumber(unsigned char c) { return c == '-' || (c >= '0' && c <= '9'); }

std::string literalText(const NumberLiteral& literal) {
  constexpr size_t kShown = 40;
  const auto length = static_cast<size_t>(literal.end - literal.begin);
  std::string text(literal.begin, std::min(length, kShown));
  if (length > kShown) text.append("...");
  return text;
}

class DatabaseReader {
 public:
  DatabaseReader(char* bytes, size_t size, Arena& arena)
      : bytes_(bytes),
        size_(size),
        lent_(bytes),
        cursor_(bytes, size, arena),
        arena_(arena),
        snmpValues_(cursor_) {}

  bool read(DeviceDatabase& out);
  std::string errorReason() const { return cursor_.errorReason(); }
  // Gives the memory of the bytes not lent to the arena back to the system.
  void releaseUnlentBytes();

 private:
  template <typename OnMember>
  bool readObject(OnMember&& onMember);
  template <typename OnElement>
  bool readArray(OnElement&& onElement);

  bool readText(std::string_view& field, std::string_view name);
  bool readInteger(int64_t& field, std::string_view name);
  bool readDouble(double& field, std::string_view name);
  bool readBoolean(bool& field, std::string_view name);
  bool readTextList(std::span<const std::string_view>& field, std::string_view name);
  // Reads a map into `collector`, which holds what the same field got earlier
  // in the same record, so a repeated key adds entries. `readValue` reads the
  // value of one entry.
  template <typename Collector, typename ReadValue>
  bool readMap(Collector& collector, std::string_view name, ReadValue&& readValue);
  template <typename Collector>
  bool readCountMap(Collector& collector, std::string_view name);

  bool readDatabaseObject(DeviceDatabase& out);
  bool readDevices();
  bool readDevice(Device& device);
  bool readInterface(Interface& interface);
  bool readSessions(std::span<const ScanSession>& field);
  bool readSession(ScanSession& session);
  bool readStatistics(DatabaseStats& statistics);
  bool readConfig(DatabaseConfig& config);

  // The value at the cursor is not of the kind `name` needs.
  bool failKind(std::string_view name, std::string_view expected);
  bool failTooManyEntries(std::string_view name);
  bool readNull() { return cursor_.readLiteral("null"); }

  // Lends the memory of the bytes decoded so far to the arena, which then
  // needs that much less fresh memory; every kept text was copied out of them.
  void lendDecodedBytes();

  char* bytes_;
  size_t size_;
  char* lent_;  // the bytes before this are lent to the arena
  JsonCursor cursor_;
  Arena& arena_;
  SnmpValueReader snmpValues_;

  KeyMatcher databaseKeys_{kDatabaseFields};
  KeyMatcher deviceKeys_{kDeviceFields};
  KeyMatcher interfaceKeys_{kInterfaceFields};
  KeyMatcher sessionKeys_{kSessionFields};
  KeyMatcher statisticsKeys_{kStatisticsFields};
  KeyMatcher configKeys_{kConfigFields};

  // Scratch for the lists and maps being read; none of them nests in itself,
  // so one of each serves the whole file.
  MapCollector<DeviceEntry, &DeviceEntry::key> devices_;
  MapCollector<InterfaceEntry, &InterfaceEntry::key> interfaces_;
  MapCollector<SnmpEntry, &SnmpEntry::ip> snmpData_;
  // The statistics record is one for the whole file, so its maps gather
  // through every repeat of the record and land in the arena at the end.
  MapCollector<CountEntry, &CountEntry::key> vendorBreakdown_;
  MapCollector<CountEntry, &CountEntry::key> typeBreakdown_;
  MapCollector<CountEntry, &CountEntry::key> devicesPerSubnet_;
  MapCollector<CountEntry, &CountEntry::key> errorStats_;
  std::vector<std::string_view> texts_;
  std::vector<ScanSession> sessions_;
};

bool DatabaseReader::read(DeviceDatabase& out) {
  if (size_ == 0) return cursor_.fail(bytes_, "empty input");
  if (size_ >= 3 && std::string_view(bytes_, 3) == "\xEF\xBB\xBF") {
    return cursor_.fail(bytes_, "byte-order mark before the value");
  }
  cursor_.skipWhitespace();
  const unsigned char c = cursor_.peek();
  if (c == '{') {
    if (!readDatabaseObject(out)) return false;
  } else if (c == 'n') {
    if (!readNull()) return false;
  } else if (startsValue(c)) {
    return cursor_.fail(cursor_.pos(), "the top-level value must be an object or null, found " +
                                           cursor_.describeNext());
  } else {
    return cursor_.failUnexpected("a value");
  }
  cursor_.skipWhitespace();
  if (!cursor_.atEnd()) return cursor_.failUnexpected("the end of the input after the value");
  return true;
}

template <typename OnMember>
bool DatabaseReader::readObject(OnMember&& onMember) {
  cursor_.advance();  // '{'
  cursor_.skipWhitespace();
  if (cursor_.peek() == '}') {
    cursor_.advance();
    return true;
  }
  for (;;) {
    if (cursor_.peek() != '"') return cursor_.failUnexpected("a string key");
    std::string_view key;
    if (!cursor_.readString(key)) return false;
    cursor_.skipWhitespace();
    if (cursor_.peek() != ':') return cursor_.failUnexpected("':'");
    cursor_.advance();
    cursor_.skipWhitespace();
    if (!onMember(key)) return false;
    cursor_.skipWhitespace();
    const unsigned char c = cursor_.peek();
    if (c == ',') {
      cursor_.advance();
      cursor_.skipWhitespace();
    } else if (c == '}') {
      cursor_.advance();
      return true;
    } else {
      return cursor_.failUnexpected("',' or '}'");
    }
  }
}

template <typename OnElement>
bool DatabaseReader::readArray(OnElement&& onElement) {
  cursor_.advance();  // '['
  cursor_.skipWhitespace();
  if (cursor_.peek() == ']') {
    cursor_.advance();
    return true;
  }
  for (;;) {
    if (!onElement()) return false;
    cursor_.skipWhitespace();
    const unsigned char c = cursor_.peek();
    if (c == ',') {
      cursor_.advance();
      cursor_.skipWhitespace();
    } else if (c == ']') {
      cursor_.advance();
      return true;
    } else {
      return cursor_.failUnexpected("',' or ']'");
    }
  }
}

bool DatabaseReader::failKind(std::string_view name, std::string_view expected) {
  // Something that starts no value at all is a syntax error, not a kind error.
  if (!startsValue(cursor_.peek())) return cursor_.failUnexpected("a value");
  std::string what(name);
  what.append(": expected ").append(expected).append(", found ").append(cursor_.describeNext());
  return cursor_.fail(cursor_.pos(), std::move(what));
}

bool DatabaseReader::failTooManyEntries(std::string_view name) {
  return cursor_.fail(cursor_.pos(), std::string(name) + ": too many entries");
}

bool DatabaseReader::readText(std::string_view& field, std::string_view name) {
  const unsigned char c = cursor_.peek();
  if (c == '"') {
    std::string_view text;
    if (!cursor_.readString(text)) return false;
    field = cursor_.keep(text);
    return true;
  }
  if (c == 'n') return readNull();
  return failKind(name, "a string");
}

bool DatabaseReader::readInteger(int64_t& field, std::string_view name) {
  const unsigned char c = cursor_.peek();
  if (startsNumber(c)) {
    NumberLiteral literal;
    if (!cursor_.readNumber(literal)) return false;
    switch (toInt64(literal, field)) {
      case IntegerStatus::kOk:
        return true;
      case IntegerStatus::kNotInteger:
        return cursor_.fail(literal.begin, std::string(name) + ": expected an integer, found " +
                                               literalText(literal));
      case IntegerStatus::kOutOfRange:
        return cursor_.fail(literal.begin, std::string(name) + ": integer " + literalText(literal) +
                                               " is beyond the 64-bit range");
    }
  }
  if (c == 'n') return readNull();
  return failKind(name, "an integer");
}

bool DatabaseReader::readDouble(double& field, std::string_view name) {
  const unsigned char c = cursor_.peek();
  if (startsNumber(c)) {
    NumberLiteral literal;
    if (!cursor_.readNumber(literal)) return false;
    if (toDouble(literal, field)) return true;
    return cursor_.fail(literal.begin, std::string(name) + ": number " + literalText(literal) +
                                           " is beyond the range of a double");
  }
  if (c == 'n') return readNull();
  return failKind(name, "a number");
}

bool DatabaseReader::readBoolean(bool& field, std::string_view name) {
  switch (cursor_.peek()) {
    case 't':
      field = true;
      return cursor_.readLiteral("true");
    case 'f':
      field = false;
      return cursor_.readLiteral("false");
    case 'n':
      return readNull();
    default:
      return failKind(name, "a boolean");
  }
}

bool DatabaseReader::readTextList(std::span<const std::string_view>& field, std::string_view name) {
  const unsigned char c = cursor_.peek();
  if (c == 'n') {
    field = {};
    return readNull();
  }
  if (c != '[') return failKind(name, "an array");
  texts_.clear();
  const bool ok = readArray([&] {
    std::string_view& text = texts_.emplace_back();
    return readText(text, name);  // null stays the empty text
  });
  if (!ok) return false;
  field = arena_.copy(std::span<const std::string_view>(texts_));
  return true;
}

template <typename Collector, typename ReadValue>
bool DatabaseReader::readMap(Collector& collector, std::string_view name, ReadValue&& readValue) {
  const unsigned char c = cursor_.peek();
  if (c == 'n') {
    collector.start();
    return readNull();
  }
  if (c != '{') return failKind(name, "an object");
  return readObject([&](std::string_view key) {
    if (collector.full()) return failTooManyEntries(name);
    if (!readValue(collector.append(cursor_.keep(key)))) return false;
    collector.settleLast();
    return true;
  });
}

template <typename Collector>
bool DatabaseReader::readCountMap(Collector& collector, std::string_view name) {
  return readMap(collector, name,
                 [&](CountEntry& entry) { return readInteger(entry.value, name); });
}

bool DatabaseReader::readDatabaseObject(DeviceDatabase& out) {
  const bool ok = readObject([&](std::string_view key) {
    const int field = databaseKeys_.match(key);
    const std::string_view name = field >= 0 ? kDatabaseFields[field] : std::string_view();
    switch (field) {
      case kVersion:
        return readText(out.Version, name);
      case kLastUpdated:
        return readText(out.LastUpdated, name);
      case kTotalDevices:
        return readInteger(out.TotalDevices, name);
      case kDevices:
        return readDevices();
      case kSessions:
        return readSessions(out.Sessions);
      case kStatistics:
        if (cursor_.peek() == 'n') {
          out.Statistics.reset();
          for (auto* map : {&vendorBreakdown_, &typeBreakdown_, &devicesPerSubnet_, &errorStats_}) {
            map->start();
          }
          return readNull();
        }
        if (cursor_.peek() != '{') return failKind(name, "an object");
        if (!out.Statistics) out.Statistics.emplace();
        return readStatistics(*out.Statistics);
      case kConfig:
        if (cursor_.peek() == 'n') {
          out.Config.reset();
          return readNull();
        }
        if (cursor_.peek() != '{') return failKind(name, "an object");
        if (!out.Config) out.Config.emplace();
        return readConfig(*out.Config);
      default:
        return cursor_.skipValue(kDatabaseLevel);
    }
  });
  if (!ok) return false;
  out.Devices = std::move(devices_.entries());
  if (out.Statistics) {
    DatabaseStats& statistics = *out.Statistics;
    statistics.VendorBreakdown =
        arena_.copy(std::span<const CountEntry>(vendorBreakdown_.entries()));
    statistics.TypeBreakdown = arena_.copy(std::span<const CountEntry>(typeBreakdown_.entries()));
    statistics.DevicesPerSubnet =
        arena_.copy(std::span<const CountEntry>(devicesPerSubnet_.entries()));
    statistics.ErrorStats = arena_.copy(std::span<const CountEntry>(errorStats_.entries()));
  }
  return true;
}

bool DatabaseReader::readDevices() {
  if (cursor_.peek() == '{' && devices_.entries().capacity() == 0) {
    const size_t remaining = size_ - static_cast<size_t>(cursor_.pos() - bytes_);
    devices_.reserve(std::min(remaining / kBytesPerDeviceEstimate + 1, kMaxDeviceEstimate));
    std::vector<DeviceEntry>& entries = devices_.entries();
    adviseHugePages(entries.data(), entries.capacity() * sizeof(DeviceEntry));
  }
  return readMap(devices_, "devices", [&](DeviceEntry& entry) {
    // Each entry is a fresh record, so a repeated entry is replaced whole.
    const unsigned char c = cursor_.peek();
    if (c == 'n') return readNull();
    if (c != '{') return failKind("devices", "an object");
    if (!readDevice(entry.device)) return false;
    lendDecodedBytes();
    return true;
  });
}

void DatabaseReader::lendDecodedBytes() {
  // Often enough that the arena rarely waits for memory; rarely enough that
  // counting the lines of the lent bytes goes in long runs.
  constexpr size_t kLendStep = size_t{256} << 10;
  const size_t decoded = static_cast<size_t>(cursor_.pos() - lent_);
  if (decoded < kLendStep) return;
  cursor_.forgetBefore(cursor_.pos());
  arena_.lend(lent_, decoded);
  lent_ += decoded;
}

void DatabaseReader::releaseUnlentBytes() {
  releaseHugePages(lent_, size_ - static_cast<size_t>(lent_ - bytes_));
}

bool DatabaseReader::readDevice(Device& device) {
  // The device's maps gather through repeats of their keys and land in the
  // arena once the device is complete.
  interfaces_.start();
  snmpData_.start();
  const bool ok = readObject([&](std::string_view key) {
    const int field = deviceKeys_.match(key);
    const std::string_view name = field >= 0 ? kDeviceFields[field] : std::string_view();
    switch (field) {
      case kDeviceId:
        return readText(device.ID, name);
      case kPrimaryIp:
        return readText(device.PrimaryIP, name);
      case kAllIps:
        return readTextList(device.AllIPs, name);
      case kMacAddresses:
        return readTextList(device.MACAddresses, name);
      case kInterfaces:
        return readMap(interfaces_, name, [&](InterfaceEntry& entry) {
          const unsigned char c = cursor_.peek();
          if (c == 'n') return readNull();
          if (c != '{') return failKind(name, "an object");
          return readInterface(entry.value);
        });
      case kVendor:
        return readText(device.Vendor, name);
      case kDeviceType:
        return readText(device.DeviceType, name);
      case kModel:
        return readText(device.Model, name);
      case kSerialNumber:
        return readText(device.SerialNumber, name);
      case kSysDescr:
        return readText(device.SysDescr, name);
      case kSysName:
        return readText(device.SysName, name);
      case kFirstSeen:
        return readText(device.FirstSeen, name);
      case kLastSeen:
        return readText(device.LastSeen, name);
      case kScanCount:
        return readInteger(device.ScanCount, name);
      case kLastScanId:
        return readText(device.LastScanID, name);
      case kIdentityMethod:
        return readText(device.IdentityMethod, name);
      case kIdentityConfidence:
        return readInteger(device.IdentityConfidence, name);
      case kSnmpDataByIp:
        return readMap(snmpData_, name, [&](SnmpEntry& entry) {
          return snmpValues_.read(kDeviceMapLevel, entry.value);
        });
      case kConfidenceScore:
        return readInteger(device.ConfidenceScore, name);
      case kDetectionMethod:
        return readText(device.DetectionMethod, name);
      default:
        return cursor_.skipValue(kDeviceLevel);
    }
  });
  if (!ok) return false;
  device.Interfaces = arena_.copy(std::span<const InterfaceEntry>(interfaces_.entries()));
  device.SNMPDataByIP = arena_.copy(std::span<const SnmpEntry>(snmpData_.entries()));
  return true;
}

bool DatabaseReader::readInterface(Interface& interface) {
  return readObject([&](std::string_view key) {
    const int field = interfaceKeys_.match(key);
    const std::string_view name = field >= 0 ? kInterfaceFields[field] : std::string_view();
    switch (field) {
      case kName:
        return readText(interface.Name, name);
      case kIpAddress:
        return readText(interface.IPAddress, name);
      case kStatus:
        return readText(interface.Status, name);
      case kType:
        return readText(interface.Type, name);
      default:
        return cursor_.skipValue(kInterfaceLevel);
    }
  });
}

bool DatabaseReader::readSessions(std::span<const ScanSession>& field) {
  const unsigned char c = cursor_.peek();
  if (c == 'n') {
    field = {};
    return readNull();
  }
  if (c != '[') return failKind("sessions", "an array");
  sessions_.clear();
  const bool ok = readArray([&] {
    ScanSession& session = sessions_.emplace_back();
    const unsigned char v = cursor_.peek();
    if (v == 'n') return readNull();  // an empty session
    if (v != '{') return failKind("sessions", "an object");
    return readSession(session);
  });
  if (!ok) return false;
  field = arena_.copy(std::span<const ScanSession>(sessions_));
  return true;
}

bool DatabaseReader::readSession(ScanSession& session) {
  return readObject([&](std::string_view key) {
    const int field = sessionKeys_.match(key);
    const std::string_view name = field >= 0 ? kSessionFields[field] : std::string_view();
    switch (field) {
      case kSessionId:
        return readText(session.ID, name);
      case kTimestamp:
        return readText(session.Timestamp, name);
      case kTargetIp:
        return readText(session.TargetIP, name);
      case kScanType:
        return readText(session.ScanType, name);
      case kDevicesFound:
        return readInteger(session.DevicesFound, name);
      case kNewDevices:
        return readInteger(session.NewDevices, name);
      case kDuration:
        return readText(session.Duration, name);
      default:
        return cursor_.skipValue(kDeviceLevel);
    }
  });
}

bool DatabaseReader::readStatistics(DatabaseStats& statistics) {
  return readObject([&](std::string_view key) {
    const int field = statisticsKeys_.match(key);
    const std::string_view name = field >= 0 ? kStatisticsFields[field] : std::string_view();
    switch (field) {
      case kStatsTotalDevices:
        return readInteger(statistics.TotalDevices, name);
      case kTotalSessions:
        return readInteger(statistics.TotalSessions, name);
      case kVendorBreakdown:
        return readCountMap(vendorBreakdown_, name);
      case kTypeBreakdown:
        return readCountMap(typeBreakdown_, name);
      case kLastScanDate:
        return readText(statistics.LastScanDate, name);
      case kOldestDevice:
        return readText(statistics.OldestDevice, name);
      case kAvgConfidence:
        return readDouble(statistics.AvgConfidence, name);
      case kDevicesPerSubnet:
        return readCountMap(devicesPerSubnet_, name);
      case kErrorStats:
        return readCountMap(errorStats_, name);
      default:
        return cursor_.skipValue(kSectionLevel);
    }
  });
}

bool DatabaseReader::readConfig(DatabaseConfig& config) {
  return readObject([&](std::string_view key) {
    const int field = configKeys_.match(key);
    const std::string_view name = field >= 0 ? kConfigFields[field] : std::string_view();
    switch (field) {
      case kMaxSessions:
        return readInteger(config.MaxSessions, name);
      case kMaxDevices:
        return readInteger(config.MaxDevices, name);
      case kAutoCleanup:
        return readBoolean(config.AutoCleanup, name);
      case kCleanupInterval:
        return readInteger(config.CleanupInterval, name);
      case kBackupEnabled:
        return readBoolean(config.BackupEnabled, name);
      case kBackupCount:
        return readInteger(config.BackupCount, name);
      case kCompressBackups:
        return readBoolean(config.CompressBackups, name);
      default:
        return cursor_.skipValue(kSectionLevel);
    }
  });
}

}  // namespace

Result<DeviceDatabase> readDatabase(char* bytes, size_t size, Arena& arena) {
  DatabaseReader reader(bytes, size, arena);
  DeviceDatabase database;
  if (!reader.read(database)) return Error(reader.errorReason());
  reader.releaseUnlentBytes();
  return database;
}

}  // namespace scan_report
