// The sink in front of the CSV file: what reaches the file when, and how a
// refusal by the file system is reported and kept.
#include "export/output_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace scan_report {
namespace {

// A temporary file, opened for writing, removed at the end of the test.
class TempFile {
 public:
  TempFile() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/csv-sink-XXXXXX";
    fd_ = mkstemp(path_.data());
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  int fd_ = -1;
};

TEST(OutputSink, StringSinkTakesEverythingAtOnce) {
  std::string out;
  OutputSink sink = OutputSink::toString(&out);
  EXPECT_TRUE(sink.write("head\n"));
  const std::string large(2 * OutputSink::kBufferSize + 100, 'x');
  EXPECT_TRUE(sink.write(large));
  EXPECT_EQ(out, "head\n" + large);
  EXPECT_TRUE(sink.flush());
  EXPECT_FALSE(sink.error());
}

TEST(OutputSink, FileGetsBytesOnlyWhenTheBufferFillsOrIsFlushed) {
  TempFile file;
  ASSERT_GE(file.fd(), 0);
  OutputSink sink = OutputSink::toDescriptor(file.fd());
  constexpr size_t kBuffer = OutputSink::kBufferSize;
  const std::string first(kBuffer - 96, 'a'), second(200, 'b');

  ASSERT_TRUE(sink.write(first));
  EXPECT_EQ(file.contents(), "");
  // The buffer fills and goes out whole; the rest waits.
  ASSERT_TRUE(sink.write(second));
  EXPECT_EQ(file.contents(), first + second.substr(0, 96));
  ASSERT_TRUE(sink.flush());
  EXPECT_EQ(file.contents(), first + second);

  // With the buffer empty, a write larger than the buffer goes straight out.
  const std::string large(2 * kBuffer + 100, 'c');
  ASSERT_TRUE(sink.write(large));
  EXPECT_EQ(file.contents(), first + second + large);
  ASSERT_TRUE(sink.write("tail"));
  ASSERT_TRUE(sink.flush());
  EXPECT_EQ(file.contents(), first + second + large + "tail");
  EXPECT_FALSE(sink.error());
}

// Starting the writeback of each megabyte early changes nothing in what the
// file gets, written in pieces of every size.
TEST(OutputSink, FileSyncedLaterGetsTheSameBytes) {
  std::string expected;
  for (size_t i = 0; expected.size() < (size_t{5} << 20); ++i) {
    expected.append(1 + i * 7919 % 300000, static_cast<char>('a' + i % 26));
  }
  TempFile file;
  ASSERT_GE(file.fd(), 0);
  OutputSink sink = OutputSink::toFileSyncedLater(file.fd());
  for (size_t at = 0, i = 0; at < expected.size(); ++i) {
    const size_t size = std::min(expected.size() - at, 1 + i * 104729 % 400000);
    ASSERT_TRUE(sink.write(std::string_view(expected).substr(at, size)));
    at += size;
  }
  ASSERT_TRUE(sink.flush());
  EXPECT_EQ(file.contents(), expected);
}

TEST(OutputSink, RefusalShowsWhenOutputMustReachTheFileAndIsKept) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    OutputSink sink = OutputSink::toDescriptor(fd);
    // Bytes that fit in the buffer are taken without touching the file.
    EXPECT_TRUE(sink.write("header\n"));
    EXPECT_FALSE(sink.error());
    EXPECT_FALSE(sink.flush());
    ASSERT_TRUE(sink.error());
    const std::string reason = sink.error()->message();
    EXPECT_NE(reason, "");
    // Every later write fails the same way, however small.
    EXPECT_FALSE(sink.write("x"));
    EXPECT_FALSE(sink.write(""));
    EXPECT_FALSE(sink.flush());
    EXPECT_EQ(sink.error()->message(), reason);
  }
  {
    OutputSink sink = OutputSink::toDescriptor(fd);
    EXPECT_TRUE(sink.write(std::string(OutputSink::kBufferSize - 96, 'a')));
    EXPECT_FALSE(sink.write(std::string(200, 'b')));
    EXPECT_TRUE(sink.error());
  }
  close(fd);
}

}  // namespace
}  // namespace scan_report
