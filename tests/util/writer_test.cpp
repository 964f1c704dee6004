// The writer on real descriptors: control characters shown as '?' on a
// terminal and kept on a pipe, prints of any size, and which write errors it
// keeps (all but a closed pipe) and how it stops writing after one.
#include "util/writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "util/terminal_text.h"

namespace scan_report {
namespace {

// All that arrives on `fd` until end of input (or, for a terminal, until the
// other side is closed).
std::string readAll(int fd) {
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// What a writer on each kind of descriptor passes on for `text`.
std::string printedOnTerminal(const std::string& text) {
  int master = -1, slave = -1;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios raw;
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // no line feed to CR LF translation
  tcsetattr(slave, TCSANOW, &raw);
  std::string shown;
  std::thread reader([&] { shown = readAll(master); });
  Writer::toDescriptor(slave).print(text);
  close(slave);
  reader.join();
  close(master);
  return shown;
}

std::string printedOnPipe(const std::string& text) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::string passed;
  std::thread reader([&] { passed = readAll(fds[0]); });
  Writer::toDescriptor(fds[1]).print(text);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  return passed;
}

// A large text with control characters everywhere, including one that spans
// the 4096-byte pieces a terminal print is filtered in.
std::string hostileText() {
  std::string text;
  for (int i = 0; text.size() < 50000; ++i) {
    text.append("name-").append(std::to_string(i)).append("\x1b]0;t\x07\xc2\x9b\xc2\xa0\n");
  }
  text.insert(4095, "\xc2\x85");
  return text;
}

TEST(Writer, ShowsControlCharactersAsQuestionMarksOnlyOnATerminal) {
  const std::string text = hostileText();
  const std::string shown = printedOnTerminal(text);
  EXPECT_EQ(shown, terminalSafe(text));
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(printedOnPipe(text), text);
}

TEST(Writer, StringWriterFiltersInPiecesLikeTheTerminal) {
  const std::string text = hostileText();
  std::string kept, shown;
  Writer::toString(&kept).print(text);
  Writer asTerminal = Writer::toString(&shown, Writer::Controls::kShowAsQuestionMarks);
  asTerminal.print(text);
  EXPECT_EQ(kept, text);
  EXPECT_EQ(shown, terminalSafe(text));
}

TEST(Writer, KeepsEveryWriteErrorButAClosedPipe) {
  std::signal(SIGPIPE, SIG_IGN);
  {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Writer out = Writer::toDescriptor(full);
    out.print("report line\n");
    ASSERT_TRUE(out.error().has_value());
    EXPECT_EQ(out.error()->message(), "no space left on device");
    close(full);
  }
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    Writer out = Writer::toDescriptor(fds[1]);
    out.print("report line\n");
    EXPECT_FALSE(out.error().has_value());
    close(fds[1]);
  }
}

TEST(Writer, WritesNothingMoreAfterAnError) {
  // A descriptor that fails once (here: it is closed) and later names a file
  // (as the next open would reuse its number) gets nothing of later prints.
  char path[] = "/tmp/writer-test-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  const int number = dup(file);
  Writer out = Writer::toDescriptor(number);
  close(number);
  out.print("lost\n");
  ASSERT_TRUE(out.error().has_value());
  EXPECT_EQ(out.error()->message(), "bad file descriptor");
  ASSERT_EQ(dup2(file, number), number);
  out.print("never written\n");
  struct stat status;
  ASSERT_EQ(fstat(file, &status), 0);
  EXPECT_EQ(status.st_size, 0);
  close(number);
  close(file);
  unlink(path);
}

}  // namespace
}  // namespace scan_report
