// The CSV of the deduplicated devices: the header, the 16 fields of a device's
// record, the order of the records and the wording of write failures; built on
// several threads, the same bytes and the same failures as on one.
#include "export/device_csv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "export/output_sink.h"

namespace scan_report {
namespace {

const std::string kHeader =
    "Primary_IP,All_IPs,Vendor,Device_Type,Model,Serial_Number,System_Name,System_Description,"
    "First_Seen,Last_Seen,Scan_Count,Confidence_Score,Detection_Method,SNMP_Enabled,"
    "MAC_Addresses,Interface_Count\n";

// SNMP values: an object with one member ({"sys_name": "sw"}), and an empty one.
constexpr SnmpValue kOneMemberObject{16, true};  // map[sys_name:sw]
constexpr SnmpValue kEmptyObject{5, false};      // map[]

std::string csvOf(const Device& device) {
  std::string out;
  OutputSink sink = OutputSink::toString(&out);
  DeviceCsvWriter writer(sink);
  EXPECT_FALSE(writer.writeDevice(device));
  return out;
}

TEST(DeviceCsv, HeaderNamesTheSixteenColumns) {
  std::string out;
  OutputSink sink = OutputSink::toString(&out);
  EXPECT_FALSE(writeDevicesCsv(deduplicateDevices(DeviceDatabase{}), sink));
  EXPECT_EQ(out, kHeader);
}

TEST(DeviceCsv, RecordHoldsEveryColumnInOrder) {
  static const PackedText ips[] = {"10.0.0.10", "192.168.1.10", ""};
  static const PackedText macs[] = {"aa:bb:cc:00:00:10", "aa,bb"};
  static const InterfaceEntry interfaces[] = {{"eth0"}, {"eth1"}, {"eth2"}};
  static const SnmpEntry snmp[] = {{"10.0.0.9", kEmptyObject}, {"10.0.0.10", kOneMemberObject}};

  Device d;
  d.ID = "dev-1";
  d.PrimaryIP = "10.0.0.10";
  d.AllIPs = ips;
  d.MACAddresses = macs;
  d.Interfaces = interfaces;
  d.Vendor = "Acme, Inc.";
  d.DeviceType = "switch";
  d.Model = "AX \"Pro\" 24";
  d.SerialNumber = "\xC2\xA0SN-10";
  d.SysDescr = "\r\n  Acme \"AX\" switch\nrev 2, build 7\t\n";
  d.SysName = " core-sw1";
  d.FirstSeen = "2024-05-06T07:08:09.999-05:00";
  d.LastSeen = "yesterday";
  d.ScanCount = -3;
  d.LastScanID = "scan-9";
  d.IdentityMethod = "snmp_fingerprint";
  d.IdentityConfidence = 77;
  d.SNMPDataByIP = snmp;
  d.ConfidenceScore = 95;
  d.DetectionMethod = "snmp\rprobe";

  EXPECT_EQ(csvOf(d),
            "10.0.0.10,10.0.0.10;192.168.1.10;,\"Acme, Inc.\",switch,\"AX \"\"Pro\"\" 24\","
            "\"\xC2\xA0SN-10\",\" core-sw1\",\"Acme 'AX' switch rev 2, build 7\","
            "2024-05-06 07:08:09,yesterday,-3,95,\"snmp\rprobe\",true,"
            "\"aa:bb:cc:00:00:10;aa,bb\",3\n");
}

TEST(DeviceCsv, EmptyDeviceGivesEmptyFieldsAndZeros) {
  static const SnmpEntry snmp[] = {{"10.0.0.9", kEmptyObject}};
  Device d;
  EXPECT_EQ(csvOf(d), ",,,,,,,,,,0,0,,false,,0\n");
  // Only an empty object under SNMP, and texts that are blank or the two
  // characters backslash-dot once cleaned.
  d.SNMPDataByIP = snmp;
  d.SysName = "   ";
  d.SysDescr = "\n\\.\r";
  d.Vendor = "unknown";
  d.FirstSeen = "2024-05-06 7:08:09";
  EXPECT_EQ(csvOf(d), ",,unknown,,,,\"   \",\"\\.\",2024-05-06 07:08:09,,0,0,,false,,0\n");
}

TEST(DeviceCsv, RecordsFollowTheMapOrder) {
  std::deque<Device> records;
  DeviceDatabase database;
  for (std::string_view ip : {"10.0.0.9", "10.0.0.10", "", "10.0.0.1"}) {
    Device& d = records.emplace_back();
    d.PrimaryIP = ip;
    database.Devices.push_back({ip, &d});
  }
  std::string out;
  OutputSink sink = OutputSink::toString(&out);
  EXPECT_FALSE(writeDevicesCsv(deduplicateDevices(database), sink));
  const std::string tail = ",,,,,,,,,,0,0,,false,,0\n";
  EXPECT_EQ(out, kHeader + tail + "10.0.0.1" + tail + "10.0.0.10" + tail + "10.0.0.9" + tail);
}

TEST(DeviceCsv, WriteFailuresNameWhatWasBeingWritten) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    OutputSink sink = OutputSink::toDescriptor(fd);
    DeviceCsvWriter writer(sink);
    // The header fits in the buffer, so only the record that overflows it fails.
    EXPECT_FALSE(writer.writeHeader());
    Device d;
    const std::string longName(OutputSink::kBufferSize, 'n');
    d.SysName = longName;
    const auto error = writer.writeDevice(d);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message().rfind("error writing CSV record: ", 0), 0u) << error->message();
    ASSERT_NE(error->cause(), nullptr);
    EXPECT_EQ(error->cause()->message(), sink.error()->message());
  }
  {
    OutputSink sink = OutputSink::toDescriptor(fd);
    ASSERT_TRUE(sink.write(std::string(OutputSink::kBufferSize - 6, 'x')));
    const auto error = DeviceCsvWriter(sink).writeHeader();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message().rfind("error writing CSV header: ", 0), 0u) << error->message();
  }
  close(fd);
}

// `count` devices whose fields vary: some need quotes, some look like a
// formula, lists of several elements, readable and unreadable times.
class GeneratedDevices {
 public:
  explicit GeneratedDevices(size_t count) {
    static const char* const kTexts[] = {"plain", "Acme, Inc.", "=SUM(A1)", " lead",
                                         "",      "say \"hi\"", "-1",       "caf\xc3\xa9"};
    const auto text = [this](size_t i) { return keep(kTexts[i % std::size(kTexts)]); };
    for (size_t i = 0; i < count; ++i) {
      Device& d = records_.emplace_back();
      d.PrimaryIP = keep("10." + std::to_string(i % 7) + ".0." + std::to_string(i));
      d.Vendor = text(i);
      d.DeviceType = text(i / 3);
      // Distinct names, or records of one name would merge into one device.
      d.SysName = keep(std::string(text(i + 1)) + "-" + std::to_string(i));
      d.SysDescr = text(i + 5);
      d.FirstSeen = i % 4 == 0 ? "2024-05-06T07:08:09Z" : "never";
      d.ScanCount = static_cast<int64_t>(i * 7 % 50);
      auto& ips = lists_.emplace_back();
      for (size_t k = 0; k <= i % 3; ++k) ips.push_back(keep("192.168.0." + std::to_string(k)));
      d.AllIPs = ips;
      database_.Devices.push_back({d.PrimaryIP, &d});
    }
    map_ = deduplicateDevices(database_);
  }
  const DeviceMap& map() const { return map_; }

 private:
  std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }

  std::deque<std::string> texts_;
  std::deque<std::vector<PackedText>> lists_;
  std::deque<Device> records_;
  DeviceDatabase database_;
  DeviceMap map_;
};

std::string csvOf(const DeviceMap& map, CsvOptions options, unsigned threads, size_t chunk) {
  std::string out;
  OutputSink sink = OutputSink::toString(&out);
  EXPECT_FALSE(writeDevicesCsv(map, sink, options, threads, chunk));
  return out;
}

// Fewer devices than threads, than a chunk, and sizes on and around chunk
// boundaries, with and without the formula guard.
TEST(DeviceCsv, ManyThreadsWriteTheOneThreadBytes) {
  for (const size_t count : {0, 1, 2, 3, 5, 6, 7, 8, 9, 24, 25, 100}) {
    const GeneratedDevices devices(count);
    for (const bool guard : {false, true}) {
      const CsvOptions options{guard};
      const std::string one = csvOf(devices.map(), options, 1, kCsvChunkDevices);
      EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), static_cast<long>(count + 1));
      for (const unsigned threads : {1u, 2u, 7u}) {
        for (const size_t chunk : {1, 3, 4, 8}) {
          EXPECT_EQ(csvOf(devices.map(), options, threads, chunk), one)
              << count << " devices, " << threads << " threads, chunks of " << chunk;
        }
      }
    }
  }
}

// A file that takes only so many bytes (a size limit): the write that crosses
// it fails with the one-thread error, and the file holds the same first bytes.
TEST(DeviceCsv, ManyThreadsFailLikeOneWhenTheFileStopsTakingBytes) {
  const GeneratedDevices devices(2000);
  const std::string whole = csvOf(devices.map(), {}, 1, kCsvChunkDevices);
  constexpr rlim_t kLimit = 30000;
  ASSERT_GT(whole.size(), 2 * kLimit);
  const std::string path = ::testing::TempDir() + "device_csv_limit.csv";
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  std::string oneThreadError;
  for (const unsigned threads : {1u, 2u, 7u}) {
    SCOPED_TRACE(threads);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    rlimit limited = saved;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::optional<Error> error;
    {
      OutputSink sink = OutputSink::toDescriptor(fd);
      error = writeDevicesCsv(devices.map(), sink, {}, threads, 16);
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    close(fd);
    ASSERT_TRUE(error);
    if (threads == 1) oneThreadError = error->message();
    EXPECT_EQ(error->message().rfind("error writing CSV record: ", 0), 0u) << error->message();
    EXPECT_EQ(error->message(), oneThreadError);
    std::ifstream file(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(written, whole.substr(0, kLimit));
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace scan_report
