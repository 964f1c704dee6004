// Databases large enough that the loader reuses the memory of the bytes it has
// decoded for the records while it reads: the records must not depend on those
// bytes, and an error further on must still tell its line and column.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "load_text.h"

namespace scan_report {
namespace {

using testing::load;
using testing::loadError;

// Comfortably more than the bytes that are lent at a time.
constexpr size_t kLargeBytes = 4 << 20;

// One device record of about a kilobyte, told apart by `i` in every text.
std::string deviceRecord(int i) {
  const std::string n = std::to_string(i);
  return "{\"id\": \"dev-" + n + "\", \"sys_descr\": \"" + std::string(900, 'x') + n +
         "\", \"interfaces\": {\"eth" + n + "\": {\"name\": \"if-" + n +
         "\"}}, \"snmp_data_by_ip\": {\"10.0.0." + n + "\": {\"descr\": \"snmp-" + n + "\"}}}";
}

// The devices map of `count` records, each entry starting with `separator`
// after the first.
std::string devicesUpTo(int count, const std::string& separator) {
  std::string text = "{\"devices\": {";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += separator;
    text += "\"d" + std::to_string(i) + "\": " + deviceRecord(i);
  }
  return text;
}

int recordsForLargeBytes() { return static_cast<int>(kLargeBytes / deviceRecord(0).size()) + 1; }

TEST(LargeDatabase, RecordsOwnTheirTexts) {
  const int count = recordsForLargeBytes();
  const ReportGenerator generator = load(devicesUpTo(count, ",\n") + "}}");
  const auto& devices = generator.database().Devices;
  ASSERT_EQ(devices.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const Device& device = *devices[static_cast<size_t>(i)].device;
    ASSERT_EQ(devices[static_cast<size_t>(i)].key, "d" + n);
    ASSERT_EQ(device.ID, "dev-" + n);
    ASSERT_EQ(device.SysDescr, std::string(900, 'x') + n);
    ASSERT_EQ(device.Interfaces.size(), 1u);
    ASSERT_EQ(device.Interfaces[0].key, "eth" + n);
    ASSERT_EQ(device.SNMPDataByIP.size(), 1u);
    ASSERT_EQ(device.SNMPDataByIP[0].ip, "10.0.0." + n);
    const std::string rendering = "map[descr:snmp-" + n + "]";
    ASSERT_EQ(device.SNMPDataByIP[0].value, (SnmpValue{rendering.size(), true}));
  }
}

// The loader's message for the faulty entry of the tests below.
std::string badEntryError(size_t line, size_t column) {
  std::string message("error parsing JSON: devices: expected an object, found a number at line ");
  message.append(std::to_string(line)).append(", column ").append(std::to_string(column));
  return message;
}

TEST(LargeDatabase, ErrorsFarIntoTheFileTellTheirLineAndColumn) {
  const auto count = static_cast<size_t>(recordsForLargeBytes());
  // The faulty entry comes after every record; its value is a number, three
  // bytes from the end.
  const std::string bad = "\"bad\": 7}}";

  std::string lines = devicesUpTo(static_cast<int>(count), ",\n");
  lines.append(",\n").append(bad);
  EXPECT_EQ(loadError(lines), badEntryError(count + 1, 8));

  // On one line the column counts every byte before the error.
  std::string oneLine = devicesUpTo(static_cast<int>(count), ", ");
  oneLine.append(", ").append(bad);
  EXPECT_EQ(loadError(oneLine), badEntryError(1, oneLine.size() - 3 + 1));

  // A line that begins in the lent bytes and ends after them.
  std::string longLastLine("\n");
  longLastLine.append(devicesUpTo(static_cast<int>(count), ", ")).append(", ").append(bad);
  EXPECT_EQ(loadError(longLastLine), badEntryError(2, longLastLine.size() - 1 - 3 + 1));
}

TEST(LargeDatabase, ReadsALargeFileWhole) {
  // Large enough that the back half of the buffer is faulted in beside the
  // read; the one long text shows any byte out of place.
  std::string text(20 << 20, 'x');
  for (size_t i = 0; i < text.size(); i += 4096) text[i] = static_cast<char>('a' + i / 4096 % 26);
  char pattern[] = "/tmp/large_database_test_XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  std::string json("{\"version\": \"");
  json.append(text).append("\"}");
  ASSERT_EQ(write(fd, json.data(), json.size()), static_cast<ssize_t>(json.size()));
  close(fd);
  Result<ReportGenerator> loaded = NewReportGenerator(pattern);
  unlink(pattern);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_TRUE(loaded.value().database().Version == text);
}

// A string far longer than the reader's buffer, kept (a device field) or
// skipped (a key the loader does not know), with escapes, repairs and errors
// at both of its ends: it loads as the same string with a few bytes between
// them does, and an error in it is the same error, its column moved on by the
// length added.
TEST(LargeDatabase, StringsLongerThanTheBufferReadLikeShortOnes) {
  struct Case {
    const char* name;
    std::string head, tail;  // the string's JSON text before and after the filler
    std::string decodedHead, decodedTail;
  };
  const Case loads[] = {
      {"plain", "", "", "", ""},
      {"escapes", "\\\"", "\\u00e9\\n", "\"", "\xC3\xA9\n"},
      {"surrogate pair and UTF-8", "\xC3\xA9", "\\ud83d\\ude00", "\xC3\xA9", "\xF0\x9F\x98\x80"},
      {"repaired bytes", "\xFF", "\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  const std::string shortFiller = "yyy";
  const std::string longFiller(1 << 20, 'y');
  // The string as the value of a device field, then as that of an unknown key
  // followed by the field.
  const auto kept = [](const std::string& text) {
    return testing::withDevice("{\"vendor\": \"" + text + "\"}");
  };
  const auto skipped = [](const std::string& text) {
    return testing::withDevice("{\"no_such_field\": \"" + text + "\", \"vendor\": \"v\"}");
  };
  for (const Case& c : loads) {
    SCOPED_TRACE(c.name);
    const std::string text = c.head + longFiller + c.tail;
    EXPECT_TRUE(testing::onlyDevice(load(kept(text))).Vendor ==
                c.decodedHead + longFiller + c.decodedTail);
    EXPECT_TRUE(testing::onlyDevice(load(skipped(text))).Vendor == "v");
  }

  // Errors in the string's tail: the short string's message, its column
  // moved on by the filler's extra length.
  const auto movedOn = [&](std::string message) {
    const size_t at = message.rfind(' ') + 1;
    const size_t column = std::stoul(message.substr(at));
    return message.substr(0, at) + std::to_string(column + longFiller.size() - shortFiller.size());
  };
  const std::string errorTails[] = {"\\q\"}}}", "\x01\"}}}", "\\u12\"}}}", "\\"};
  for (const std::string& tail : errorTails) {
    SCOPED_TRACE(tail);
    for (const std::string& start : {std::string(R"({"devices": {"d": {"vendor": ")"),
                                     std::string(R"({"devices": {"d": {"no_such_field": "\n)")}) {
      const std::string shortError = loadError(start + shortFiller + tail);
      ASSERT_NE(shortError, "");
      EXPECT_EQ(loadError(start + longFiller + tail), movedOn(shortError));
    }
  }
}

}  // namespace
}  // namespace scan_report
