// The CSV of the deduplicated devices: the header, the 16 fields of a device's
// record, the order of the records and the wording of write failures.
#include "export/device_csv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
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

}  // namespace
}  // namespace scan_report
