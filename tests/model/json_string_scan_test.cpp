// The string scans against a byte at a time: every byte value at every
// position around the sizes of their loads, after runs of the bytes that end
// nothing, in each form the machine can run.
#include "model/json_string_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scan_report {
namespace {

using Scan = const char* (*)(const char* p, const char* end);

template <bool kStopAtNonAscii>
std::vector<std::pair<const char*, Scan>> scans() {
  std::vector<std::pair<const char*, Scan>> all = {
      {"unpadded", findStringSpecial<kStopAtNonAscii>},
      {"words",
       [](const char* p, const char*) { return findStringSpecialInWords<kStopAtNonAscii>(p); }},
  };
#ifdef __SSE2__
  all.emplace_back("vectors", [](const char* p, const char*) {
    return findStringSpecialInVectors<kStopAtNonAscii>(p);
  });
#endif
  return all;
}

// `text` as a reader's buffer holds it: a NUL after it, then the padding,
// filled with bytes that would stop a scan, which must never be reported.
std::string padded(const std::string& text) {
  return text + '\0' + std::string(kStringScanPadding, '"');
}

template <bool kStopAtNonAscii>
void checkEveryByteAtEveryPosition() {
  // Runs that end nothing, with bytes next to the ones that do.
  const std::string fillers[] = {"a", " !#[]^~\x7F", kStopAtNonAscii ? "]" : "\x80\xFF"};
  for (const auto& [name, scan] : scans<kStopAtNonAscii>()) {
    for (const std::string& filler : fillers) {
      for (size_t length = 0; length <= 40; ++length) {
        std::string text;
        while (text.size() < length) text += filler;
        text.resize(length);
        for (size_t at = 0; at <= length; ++at) {
          for (unsigned value = 0; value < 256; ++value) {
            std::string withByte = text;
            if (at < length) withByte[at] = static_cast<char>(value);
            const std::string buffer = padded(withByte);
            size_t expected = length;
            for (size_t i = 0; i < length; ++i) {
              if (endsPlainRun<kStopAtNonAscii>(static_cast<unsigned char>(withByte[i]))) {
                expected = i;
                break;
              }
            }
            const char* found = scan(buffer.data(), buffer.data() + length);
            ASSERT_EQ(static_cast<size_t>(found - buffer.data()), expected)
                << name << " length " << length << " byte " << value << " at " << at;
            if (at == length) break;  // no byte placed: one round is enough
          }
        }
      }
    }
  }
}

TEST(JsonStringScan, FindsTheFirstByteThatEndsAPlainRun) { checkEveryByteAtEveryPosition<true>(); }

TEST(JsonStringScan, SkippingNonAsciiFindsTheFirstQuoteEscapeOrControl) {
  checkEveryByteAtEveryPosition<false>();
}

}  // namespace
}  // namespace scan_report
