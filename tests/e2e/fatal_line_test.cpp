// The stamp of the fatal line is the local date and time of the zone the run
// is in, not UTC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "run_binary.h"

namespace scan_report::testing {
namespace {

// Sets TZ for the runs of the binary while it lives, then puts it back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }

 private:
  std::optional<std::string> old_;
};

// `instant` shifted by `offsetSeconds`, printed as the fatal line prints.
std::string stampAt(std::time_t instant, long offsetSeconds) {
  const std::time_t shifted = instant + offsetSeconds;
  std::tm utc{};
  gmtime_r(&shifted, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &utc);
  return text;
}

TEST(FatalLine, StampIsTheLocalTimeOfTheRunsZone) {
  // POSIX zone forms need no time zone files: east of UTC by 13:45 and west
  // of it by 9:30, both a different date than UTC for part of every day.
  struct Case {
    const char* zone;
    long offsetSeconds;  // local time minus UTC
  };
  const Case cases[] = {{"XXX-13:45", 13 * 3600 + 45 * 60}, {"YYY+09:30", -(9 * 3600 + 30 * 60)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const ScopedTimeZone zone(c.zone);
    const std::time_t before = std::time(nullptr);
    const RunResult r = runScanReport({"/nonexistent/scanner.json"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(r.status, 1);
    ASSERT_GE(r.err.size(), 20u) << r.err;
    const std::string stamp = r.err.substr(0, 19);
    // The stamps sort like the instants they print.
    EXPECT_GE(stamp, stampAt(before - 1, c.offsetSeconds)) << r.err;
    EXPECT_LE(stamp, stampAt(after + 1, c.offsetSeconds)) << r.err;
    EXPECT_EQ(r.err.substr(19), " File does not exist: /nonexistent/scanner.json\n");
  }
}

}  // namespace
}  // namespace scan_report::testing
