// Device texts that try to drive the terminal (screen clearing, OSC window
// titles and hyperlinks, DCS, C1 controls, an OSC left open by the hostname
// cut) are shown as '?' when the report goes to a terminal, and reach a pipe
// byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "fixture_paths.h"
#include "run_binary.h"
#include "spawn_binary.h"

namespace scan_report::testing {
namespace {

const std::string kHostileText = kSource + "/tests/e2e/testdata/hostile_text.json";

// A pseudo-terminal in raw mode (no line feed to CR LF translation), whose
// master side is read on a thread until the last slave descriptor closes.
class Terminal {
 public:
  Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    struct termios raw;
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;  // EIO once no slave is open any more
        shown_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  ~Terminal() { shown(); }
  bool ok() const { return master_ >= 0; }
  int slave() const { return slave_; }
  // Everything shown, once the child is done with the terminal.
  const std::string& shown() {
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
    return shown_;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::string shown_;
};

bool hasControlCharacter(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && (text[i + 1] & 0xE0) == 0x80) return true;
  }
  return false;
}

// What a terminal should be shown for `text`, written here apart from the
// tool's filter: each control character but the line feed (C0, DEL, and C1 in
// its two UTF-8 bytes) becomes one '?', and every other byte stays.
std::string withQuestionMarks(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      shown.push_back('?');
    } else if (c == 0xC2 && i + 1 < text.size() && (text[i + 1] & 0xE0) == 0x80) {
      shown.push_back('?');
      ++i;
    } else {
      shown.push_back(text[i]);
    }
  }
  return shown;
}

TEST(Terminal, HostileDeviceTextIsShownAsQuestionMarks) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  ChildSetup setup;
  setup.args = {kHostileText};
  setup.stdoutFd = terminal.slave();
  RunResult onTerminal = runChild(setup);
  const std::string shown = terminal.shown();
  RunResult piped = runScanReport({kHostileText});
  ASSERT_EQ(onTerminal.status, 0) << onTerminal.err;
  ASSERT_EQ(piped.status, 0) << piped.err;

  // A pipe gets the device texts exactly as the database holds them.
  for (const char* raw :
       {"\x1b[2J\x1b[HPWNED", "Evil\x1b]0;owned\aCorp", "\x1b]8;;http://attacker.e...",
        "C1\xc2\x9b"
        "31mred\xc2\x85next\xc2\x9f",
        "tab\there\rcr\x7f"
        "del",
        "\x1bP+q544e\x1b\\dcs", "2.1\x1b[5m"}) {
    EXPECT_NE(piped.out.find(raw), std::string::npos) << ::testing::PrintToString(raw);
  }
  // The terminal gets the same report with every control character as '?'
  // and nothing else changed: the line count, the widths, the other texts.
  EXPECT_FALSE(hasControlCharacter(shown));
  EXPECT_EQ(shown, withQuestionMarks(piped.out));
  for (const char* safe : {"?[2J?[HPWNED", "Evil?]0;owned?Corp", "?]8;;http://attacker.e...",
                           "C1?31mred?next?", "tab?here?cr?del?nul", "?P+q544e?\\dcs",
                           "caf\xc3\xa9\xc2\xa0\xe2\x82\xac-host", "2.1?[5m"}) {
    EXPECT_NE(shown.find(safe), std::string::npos) << safe;
  }
}

TEST(Terminal, MayBeTheCsvPath) {
  // Only a regular file shared with standard output is refused; a terminal
  // shows the rows after the report.
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  ChildSetup setup;
  setup.args = {kSource + "/tests/export/testdata/export_db.json", "/dev/stdout"};
  setup.stdoutFd = terminal.slave();
  RunResult r = runChild(setup);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string& shown = terminal.shown();
  EXPECT_NE(shown.find("Exporting devices to CSV: /dev/stdout\nPrimary_IP,All_IPs,"),
            std::string::npos);
  EXPECT_NE(shown.find("Successfully exported 5 unique devices"), std::string::npos);
}

}  // namespace
}  // namespace scan_report::testing
