#include "model/database_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/json_cursor.h"
#include "model/key_match.h"
#include "model/map_collector.h"
#include "model/snmp_value_reader.h"

namespace scan_report {
namespace {

// Nesting levels of the objects that hold each record's members; a skipped or
// SNMP value sits one level below its holder.
constexpr int kDatabaseLevel = 1;
constexpr int kSectionLevel = 2;    // statistics, config, the devices map
constexpr int kDeviceLevel = 3;     // also a session
constexpr int kDeviceMapLevel = 4;  // interfaces, snmp_data_by_ip
constexpr int kInterfaceLevel = 5;

// The device map is sized from the input's size up front, so it rarely moves
// while it grows; a typical device takes well over this many bytes of the
// file. The cap keeps what a huge file of anything else asks for modest.
constexpr size_t kBytesPerDeviceEstimate = 512;
constexpr size_t kMaxDeviceEstimate = size_t{1} << 20;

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

std::string literalText(const NumberLiteral& literal) {
  constexpr size_t kShown = 40;
  const auto length = static_cast<size_t>(literal.end - literal.begin);
  std::string text(literal.begin, std::min(length, kShown));
  if (length > kShown) text.append("...");
  return text;
}

class DatabaseReader;

// What every device entry without content points to.
const Device kEmptyDevice{};

// The type of a record's text fields: device records, the many, pack theirs.
template <typename Record>
using TextField = std::conditional_t<std::is_same_v<Record, Device>, PackedText, std::string_view>;

// One field of a record: the key that fills it, and where its value goes. A
// plain field names its member (exactly one of text...textList); any other
// reads its value through `read`, `key` naming the field in messages.
template <typename Record>
struct Field {
  std::string_view key;
  TextField<Record> Record::*text = nullptr;
  int64_t Record::*integer = nullptr;
  double Record::*number = nullptr;
  bool Record::*boolean = nullptr;
  PackedList<PackedText> Record::*textList = nullptr;
  bool (*read)(DatabaseReader& reader, Record& record, std::string_view key) = nullptr;
};

// The keys of a field table, for its KeyMatcher.
template <typename Record, size_t N>
constexpr std::array<std::string_view, N> keysOf(const Field<Record> (&fields)[N]) {
  std::array<std::string_view, N> keys{};
  for (size_t i = 0; i < N; ++i) keys[i] = fields[i].key;
  return keys;
}

class DatabaseReader {
 public:
  DatabaseReader(ByteSource& source, Arena& arena);

  bool read(DeviceDatabase& out);
  const ReadNotes& notes() const { return notes_; }
  // Where read() puts the index of the devices' keys, when not null.
  void indexDeviceKeysInto(TextIndex* index) { deviceKeysOut_ = index; }
  std::string errorReason() const { return cursor_.errorReason(); }

  // What the field tables call: each reads the value at the cursor into its
  // field, or fails naming the field by `key`.
  template <typename Text>
  bool readText(Text& field, std::string_view key);
  // Checks a text field's value without keeping it.
  bool checkText(std::string_view key);
  bool readInteger(int64_t& field, std::string_view key);
  bool readDouble(double& field, std::string_view key);
  bool readBoolean(bool& field, std::string_view key);
  bool readTextList(PackedList<PackedText>& field, std::string_view key);
  bool readDevices();
  bool readInterfaces(std::string_view key);
  bool readSnmpData(std::string_view key);
  bool checkSessions();
  bool readStatistics(std::optional<DatabaseStats>& field, std::string_view key);
  bool readConfig(std::optional<DatabaseConfig>& field, std::string_view key);
  // One of the statistics record's maps to integer (an index into countMaps_).
  bool readCountMap(size_t map, std::string_view key);

 private:
  // Reads the object or array at the cursor, whose closing bracket is
  // `kClose`, calling `onItem` at each element, or with each member's name.
  template <char kClose, typename OnItem>
  bool readContainer(OnItem&& onItem);
  template <typename OnMember>
  bool readObject(OnMember&& onMember);
  template <typename OnElement>
  bool readArray(OnElement&& onElement);
  // Reads the object at the cursor into `record` through its field table;
  // members that fill no field are skipped as values at nesting level `level`.
  template <typename Record, size_t N>
  bool readRecord(Record& record, const Field<Record> (&fields)[N], KeyMatcher& keys, int level);
  // The value of the member `key` of such an object. Always inlined into the
  // loops over members: called apart, the interfaces' fields alone cost 6 M
  // instructions more at 20,000 devices.
  template <typename Record, size_t N>
  [[gnu::always_inline]] bool readField(Record& record, const Field<Record> (&fields)[N],
                                        KeyMatcher& keys, int level, std::string_view key);
  // Reads a map into `collector`, which holds what the same field got earlier
  // in the same record, so a repeated key adds entries. `readValue` reads the
  // value of one entry.
  template <typename Collector, typename ReadValue>
  bool readMap(Collector& collector, std::string_view name, ReadValue&& readValue);
  bool readDatabaseObject(DeviceDatabase& out);
  bool readDevice(Device& device);

  // The value at the cursor is not of the kind `name` needs.
  bool failKind(std::string_view name, std::string_view expected);
  bool failTooManyEntries(std::string_view name);
  // A text of 4 GiB or more, which records cannot hold.
  bool failTooLongText(std::string_view name);
  bool readNull() { return cursor_.readLiteral("null"); }

  size_t sizeHint_;
  ReadNotes notes_;
  JsonCursor cursor_;
  Arena& arena_;
  SnmpValueReader snmpValues_;

  // The key matchers of the field tables below, one per kind of record.
  KeyMatcher databaseKeys_, deviceKeys_, interfaceKeys_, sessionKeys_, statisticsKeys_, configKeys_;

  // Scratch for the lists and maps being read; none of them nests in itself,
  // so one of each serves the whole file.
  BatchMapCollector<DeviceEntry, &DeviceEntry::key, SeededTextHash, DeviceEntries> devices_;
  TextIndex* deviceKeysOut_ = nullptr;
  MapCollector<InterfaceEntry, &InterfaceEntry::key> interfaces_;
  MapCollector<SnmpEntry, &SnmpEntry::ip> snmpData_;
  // The statistics record is one for the whole file, so its maps gather
  // through every repeat of the record and land in the arena at the end:
  // VendorBreakdown, TypeBreakdown, DevicesPerSubnet, ErrorStats.
  MapCollector<CountEntry, &CountEntry::key> countMaps_[4];
  std::vector<PackedText> texts_;
  Device device_;  // the device being read
};

template <size_t kMap>
bool countMap(DatabaseReader& reader, DatabaseStats&, std::string_view key) {
  return reader.readCountMap(kMap, key);
}

// One table per record: its fields in the order files usually write them.
constexpr Field<DeviceDatabase> kDatabaseFields[] = {
    {.key = "version", .text = &DeviceDatabase::Version},
    {.key = "last_updated", .text = &DeviceDatabase::LastUpdated},
    {.key = "total_devices", .integer = &DeviceDatabase::TotalDevices},
    {.key = "devices",
     .read = [](DatabaseReader& r, DeviceDatabase&, std::string_view) { return r.readDevices(); }},
    {.key = "sessions",
     .read = [](DatabaseReader& r, DeviceDatabase&,
                std::string_view) { return r.checkSessions(); }},
    {.key = "statistics",
     .read = [](DatabaseReader& r, DeviceDatabase& d,
                std::string_view key) { return r.readStatistics(d.Statistics, key); }},
    {.key = "config",
     .read = [](DatabaseReader& r, DeviceDatabase& d,
                std::string_view key) { return r.readConfig(d.Config, key); }},
};

constexpr Field<Device> kDeviceFields[] = {
    {.key = "id", .text = &Device::ID},
    {.key = "primary_ip", .text = &Device::PrimaryIP},
    {.key = "all_ips", .textList = &Device::AllIPs},
    {.key = "mac_addresses", .textList = &Device::MACAddresses},
    {.key = "interfaces",
     .read = [](DatabaseReader& r, Device&,
                std::string_view key) { return r.readInterfaces(key); }},
    {.key = "vendor", .text = &Device::Vendor},
    {.key = "device_type", .text = &Device::DeviceType},
    {.key = "model", .text = &Device::Model},
    {.key = "serial_number", .text = &Device::SerialNumber},
    {.key = "sys_descr", .text = &Device::SysDescr},
    {.key = "sys_name", .text = &Device::SysName},
    {.key = "first_seen", .text = &Device::FirstSeen},
    {.key = "last_seen", .text = &Device::LastSeen},
    {.key = "scan_count", .integer = &Device::ScanCount},
    {.key = "last_scan_id", .text = &Device::LastScanID},
    {.key = "identity_method", .text = &Device::IdentityMethod},
    {.key = "identity_confidence", .integer = &Device::IdentityConfidence},
    {.key = "snmp_data_by_ip",
     .read = [](DatabaseReader& r, Device&, std::string_view key) { return r.readSnmpData(key); }},
    {.key = "confidence_score", .integer = &Device::ConfidenceScore},
    {.key = "detection_method", .text = &Device::DetectionMethod},
};

// Records that are checked but not kept (interfaces and sessions, see
// model/device.h): their texts are checked where they stand, their integers
// read into a record that is thrown away.
struct CheckedRecord {
  int64_t integer = 0;
};
bool checkText(DatabaseReader& reader, CheckedRecord&, std::string_view key) {
  return reader.checkText(key);
}

constexpr Field<CheckedRecord> kInterfaceFields[] = {
    {.key = "name", .read = checkText},
    {.key = "ip_address", .read = checkText},
    {.key = "status", .read = checkText},
    {.key = "type", .read = checkText},
};

constexpr Field<CheckedRecord> kSessionFields[] = {
    {.key = "id", .read = checkText},
    {.key = "timestamp", .read = checkText},
    {.key = "target_ip", .read = checkText},
    {.key = "scan_type", .read = checkText},
    {.key = "devices_found", .integer = &CheckedRecord::integer},
    {.key = "new_devices", .integer = &CheckedRecord::integer},
    {.key = "duration", .read = checkText},
};

constexpr Field<DatabaseStats> kStatisticsFields[] = {
    {.key = "total_devices", .integer = &DatabaseStats::TotalDevices},
    {.key = "total_sessions", .integer = &DatabaseStats::TotalSessions},
    {.key = "vendor_breakdown", .read = countMap<0>},
    {.key = "type_breakdown", .read = countMap<1>},
    {.key = "last_scan_date", .text = &DatabaseStats::LastScanDate},
    {.key = "oldest_device", .text = &DatabaseStats::OldestDevice},
    {.key = "avg_confidence", .number = &DatabaseStats::AvgConfidence},
    {.key = "devices_per_subnet", .read = countMap<2>},
    {.key = "error_stats", .read = countMap<3>},
};

constexpr Field<DatabaseConfig> kConfigFields[] = {
    {.key = "max_sessions", .integer = &DatabaseConfig::MaxSessions},
    {.key = "max_devices", .integer = &DatabaseConfig::MaxDevices},
    {.key = "auto_cleanup", .boolean = &DatabaseConfig::AutoCleanup},
    {.key = "cleanup_interval", .integer = &DatabaseConfig::CleanupInterval},
    {.key = "backup_enabled", .boolean = &DatabaseConfig::BackupEnabled},
    {.key = "backup_count", .integer = &DatabaseConfig::BackupCount},
    {.key = "compress_backups", .boolean = &DatabaseConfig::CompressBackups},
};

constexpr auto kDatabaseKeys = keysOf(kDatabaseFields);
constexpr auto kDeviceKeys = keysOf(kDeviceFields);
constexpr auto kInterfaceKeys = keysOf(kInterfaceFields);
constexpr auto kSessionKeys = keysOf(kSessionFields);
constexpr auto kStatisticsKeys = keysOf(kStatisticsFields);
constexpr auto kConfigKeys = keysOf(kConfigFields);

DatabaseReader::DatabaseReader(ByteSource& source, Arena& arena)
    : sizeHint_(source.sizeHint()),
      cursor_(source, arena),
      arena_(arena),
      snmpValues_(cursor_),
      databaseKeys_(kDatabaseKeys),
      deviceKeys_(kDeviceKeys),
      interfaceKeys_(kInterfaceKeys),
      sessionKeys_(kSessionKeys),
      statisticsKeys_(kStatisticsKeys),
      configKeys_(kConfigKeys) {}

bool DatabaseReader::read(DeviceDatabase& out) {
  if (cursor_.atEnd()) return cursor_.fail(cursor_.pos(), "empty input");
  if (cursor_.startsWith("\xEF\xBB\xBF")) {
    return cursor_.fail(cursor_.pos(), "byte-order mark before the value");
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

template <char kClose, typename OnItem>
bool DatabaseReader::readContainer(OnItem&& onItem) {
  cursor_.advance();  // '{' or '['
  cursor_.skipWhitespace();
  if (cursor_.peek() == kClose) {
    cursor_.advance();
    return true;
  }
  for (;;) {
    if constexpr (kClose == '}') {
      std::string_view key;
      if (!cursor_.readMemberName(key) || !onItem(key)) return false;
    } else {
      if (!onItem()) return false;
    }
    cursor_.skipWhitespace();
    const unsigned char c = cursor_.peek();
    if (c == ',') {
      cursor_.advance();
      cursor_.skipWhitespace();
    } else if (c == kClose) {
      cursor_.advance();
      return true;
    } else {
      return cursor_.failUnexpected(kClose == '}' ? "',' or '}'" : "',' or ']'");
    }
  }
}

template <typename OnMember>
bool DatabaseReader::readObject(OnMember&& onMember) {
  return readContainer<'}'>(onMember);
}

template <typename OnElement>
bool DatabaseReader::readArray(OnElement&& onElement) {
  return readContainer<']'>(onElement);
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

bool DatabaseReader::failTooLongText(std::string_view name) {
  return cursor_.fail(cursor_.pos(), std::string(name) + ": text of 4 GiB or more");
}

template <typename Text>
bool DatabaseReader::readText(Text& field, std::string_view name) {
  const unsigned char c = cursor_.peek();
  if (c == '"') {
    std::string_view text;
    if (!cursor_.readString(text)) return false;
    if (text.size() > kMaxPackedLength) return failTooLongText(name);
    field = cursor_.keep(text);
    return true;
  }
  if (c == 'n') return readNull();
  return failKind(name, "a string");
}

bool DatabaseReader::checkText(std::string_view name) {
  const unsigned char c = cursor_.peek();
  if (c == '"') return cursor_.skipString();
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

bool DatabaseReader::readTextList(PackedList<PackedText>& field, std::string_view name) {
  const unsigned char c = cursor_.peek();
  if (c == 'n') {
    field = {};
    return readNull();
  }
  if (c != '[') return failKind(name, "an array");
  texts_.clear();
  const bool ok = readArray([&] {
    if (texts_.size() == kMaxPackedLength) return failTooManyEntries(name);
    PackedText& text = texts_.emplace_back();
    return readText(text, name);  // null stays the empty text
  });
  if (!ok) return false;
  field = arena_.copy(std::span<const PackedText>(texts_));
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

template <typename Record, size_t N>
bool DatabaseReader::readRecord(Record& record, const Field<Record> (&fields)[N], KeyMatcher& keys,
                                int level) {
  return readObject(
      [&](std::string_view key) { return readField(record, fields, keys, level, key); });
}

template <typename Record, size_t N>
[[gnu::always_inline]] inline bool DatabaseReader::readField(Record& record,
                                                             const Field<Record> (&fields)[N],
                                                             KeyMatcher& keys, int level,
                                                             std::string_view key) {
  const int index = keys.match(key);
  if (index == KeyMatcher::kNoField) return cursor_.skipValue(level);
  const Field<Record>& field = fields[index];
  if (field.text) return readText(record.*field.text, field.key);
  if (field.integer) return readInteger(record.*field.integer, field.key);
  if (field.number) return readDouble(record.*field.number, field.key);
  if (field.boolean) return readBoolean(record.*field.boolean, field.key);
  if (field.textList) return readTextList(record.*field.textList, field.key);
  return field.read(*this, record, field.key);
}

bool DatabaseReader::readCountMap(size_t map, std::string_view key) {
  return readMap(countMaps_[map], key,
                 [&](CountEntry& entry) { return readInteger(entry.value, key); });
}

bool DatabaseReader::readDatabaseObject(DeviceDatabase& out) {
  if (!readObject([&](std::string_view key) {
        ++notes_.topLevelMembers;
        return readField(out, kDatabaseFields, databaseKeys_, kDatabaseLevel, key);
      })) {
    return false;
  }
  if (deviceKeysOut_ != nullptr) devices_.settleInto(*deviceKeysOut_);
  out.Devices = std::move(devices_.entries());
  if (out.Statistics) {
    DatabaseStats& statistics = *out.Statistics;
    std::span<const CountEntry>* const maps[] = {
        &statistics.VendorBreakdown, &statistics.TypeBreakdown, &statistics.DevicesPerSubnet,
        &statistics.ErrorStats};
    for (size_t i = 0; i < std::size(maps); ++i) {
      *maps[i] = arena_.copy(std::span<const CountEntry>(countMaps_[i].entries()));
    }
  }
  return true;
}

bool DatabaseReader::readStatistics(std::optional<DatabaseStats>& field, std::string_view key) {
  if (cursor_.peek() == 'n') {
    field.reset();
    for (auto& map : countMaps_) map.start();
    return readNull();
  }
  if (cursor_.peek() != '{') return failKind(key, "an object");
  if (!field) field.emplace();
  return readRecord(*field, kStatisticsFields, statisticsKeys_, kSectionLevel);
}

bool DatabaseReader::readConfig(std::optional<DatabaseConfig>& field, std::string_view key) {
  if (cursor_.peek() == 'n') {
    field.reset();
    return readNull();
  }
  if (cursor_.peek() != '{') return failKind(key, "an object");
  if (!field) field.emplace();
  return readRecord(*field, kConfigFields, configKeys_, kSectionLevel);
}

bool DatabaseReader::readDevices() {
  if (cursor_.peek() == '{' && devices_.entries().capacity() == 0) {
    // The table lives on huge pages (DeviceEntries).
    devices_.reserve(std::min(sizeHint_ / kBytesPerDeviceEstimate + 1, kMaxDeviceEstimate));
  }
  if (cursor_.peek() == 'n') notes_.devicesEmptied = true;
  return readMap(devices_, "devices", [&](DeviceEntry& entry) {
    // Each entry is a fresh record, so a repeated entry is replaced whole.
    entry.device = &kEmptyDevice;
    const unsigned char c = cursor_.peek();
    if (c == 'n') return readNull();
    if (c != '{') return failKind("devices", "an object");
    device_ = Device{};
    if (!readDevice(device_)) return false;
    if (device_ != kEmptyDevice) {
      entry.device = arena_.copy(std::span<const Device>(&device_, 1)).data();
    }
    return true;
  });
}

bool DatabaseReader::readDevice(Device& device) {
  // The device's maps gather through repeats of their keys and land in the
  // arena once the device is complete.
  interfaces_.start();
  snmpData_.start();
  if (!readRecord(device, kDeviceFields, deviceKeys_, kDeviceLevel)) return false;
  device.Interfaces = arena_.copy(std::span<const InterfaceEntry>(interfaces_.entries()));
  device.SNMPDataByIP = arena_.copy(std::span<const SnmpEntry>(snmpData_.entries()));
  return true;
}

bool DatabaseReader::readInterfaces(std::string_view key) {
  return readMap(interfaces_, key, [&](InterfaceEntry&) {
    const unsigned char c = cursor_.peek();
    if (c == 'n') return readNull();
    if (c != '{') return failKind(key, "an object");
    CheckedRecord record;
    return readRecord(record, kInterfaceFields, interfaceKeys_, kInterfaceLevel);
  });
}

bool DatabaseReader::readSnmpData(std::string_view key) {
  return readMap(snmpData_, key,
                 [&](SnmpEntry& entry) { return snmpValues_.read(kDeviceMapLevel, entry.value); });
}

bool DatabaseReader::checkSessions() {
  const unsigned char c = cursor_.peek();
  if (c == 'n') return readNull();
  if (c != '[') return failKind("sessions", "an array");
  return readArray([&] {
    const unsigned char v = cursor_.peek();
    if (v == 'n') return readNull();
    if (v != '{') return failKind("sessions", "an object");
    CheckedRecord session;
    return readRecord(session, kSessionFields, sessionKeys_, kDeviceLevel);
  });
}

}  // namespace

Result<DeviceDatabase> readDatabase(ByteSource& source, Arena& arena, ReadNotes* notes) {
  DatabaseReader reader(source, arena);
  TextIndex* const deviceKeys = notes != nullptr ? notes->deviceKeys : nullptr;
  if (deviceKeys != nullptr) deviceKeys->clear();
  reader.indexDeviceKeysInto(deviceKeys);
  DeviceDatabase database;
  const bool ok = reader.read(database);
  if (notes != nullptr) {
    *notes = reader.notes();
    notes->deviceKeys = deviceKeys;
  }
  if (!ok) return Error(reader.errorReason());
  return database;
}

}  // namespace scan_report
