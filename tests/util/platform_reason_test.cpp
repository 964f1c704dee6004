/*
 * Checks that an errno value becomes the system's own message, starting in lower case.
 */
#include "util/platform_reason.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace scan_report {
namespace {

TEST(PlatformReason, IsTheSystemsPhraseInLowerCase) {
  // The phrases are glibc's wording; other C libraries word some of these errors differently.
  const struct {
    int errorNumber;
    const char* reason;
  } cases[] = {
      {EACCES, "permission denied"},       {ENOENT, "no such file or directory"},
      {ENOSPC, "no space left on device"}, {EIO, "input/output error"},
      {ENOMEM, "cannot allocate memory"},  {EPIPE, "broken pipe"},
  };
  for (const auto& c : cases) EXPECT_EQ(platformReason(c.errorNumber), c.reason);
}

}  // namespace
}  // namespace scan_report
