// The device splitter's scans against a byte at a time: the block and byte
// scans with every byte value at every position of their loads, and the cuts
// of whole files, read in pieces of every size around the block and load
// sizes, against a plain model of where a cut goes.
#include "model/device_split.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/split_scan.h"

namespace scan_report {
namespace {

// Every byte value at every position of a block, over fillers next to the
// bytes that count ('{' and '[' differ from ';' and '{' + 0x80 in one bit).
TEST(DeviceSplitScan, BlockFormsAgreeOnEveryByteAtEveryPosition) {
  for (const char filler : {'a', ' ', ';', '\x7F', '\xFB', '\xDB'}) {
    for (size_t at = 0; at < kSplitBlock; ++at) {
      for (unsigned value = 0; value < 256; ++value) {
        std::string block(kSplitBlock, filler);
        block[at] = static_cast<char>(value);
        const SplitBlock bytes = classifySplitBlockInBytes(block.data());
        const uint64_t bit = uint64_t{1} << at;
        const char c = static_cast<char>(value);
        ASSERT_EQ((bytes.quotes & bit) != 0, c == '"') << value << " at " << at;
        ASSERT_EQ((bytes.escapes & bit) != 0, c == '\\') << value << " at " << at;
        ASSERT_EQ((bytes.structural & bit) != 0,
                  std::string_view("{[]},").find(c) != std::string_view::npos)
            << value << " at " << at;
#ifdef __SSE2__
        ASSERT_EQ(classifySplitBlockInVectors(block.data()), bytes) << value << " at " << at;
#endif
      }
    }
  }
}

TEST(DeviceSplitScan, InsideStringsIsARunningExclusiveOr) {
  std::mt19937_64 random(27);
  for (int round = 0; round < 2000; ++round) {
    const uint64_t quotes = random() & random();  // sparse and dense alike
    for (const bool inString : {false, true}) {
      uint64_t expected = 0;
      bool inside = inString;
      for (int i = 0; i < 64; ++i) {
        if ((quotes >> i & 1) != 0) inside = !inside;
        if (inside) expected |= uint64_t{1} << i;
      }
      ASSERT_EQ(insideStrings(quotes, inString), expected) << quotes << " " << inString;
    }
  }
}

// The byte scans stop at the first byte that counts, and at the '"' kept past
// the data when there is none, for every byte value at every position.
TEST(DeviceSplitScan, ByteFormsFindTheFirstByteThatCounts) {
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      for (unsigned value = 0; value < 256; ++value) {
        std::string text(length, 'a');
        if (at < length) text[at] = static_cast<char>(value);
        const std::string buffer = text + std::string(kSplitScanPadding, '"');
        const size_t expected = at < length && isSplitByte(text[at]) ? at : length;
        ASSERT_EQ(findSplitByteInBytes(buffer.data()) - buffer.data(),
                  static_cast<ptrdiff_t>(expected))
            << length << " " << value << " at " << at;
#ifdef __SSE2__
        ASSERT_EQ(findSplitByteInVectors(buffer.data()) - buffer.data(),
                  static_cast<ptrdiff_t>(expected))
            << length << " " << value << " at " << at;
#endif
        if (at == length) break;
      }
    }
  }
}

// Where the cuts go, a byte at a time: after the devices object's '{', each
// comma one level in past the next target whose next byte other than white
// space is a '"'.
std::vector<uint64_t> modelCuts(const std::string& file, uint64_t open, unsigned pieces) {
  const uint64_t rest = file.size() - open;
  std::vector<uint64_t> targets;
  for (unsigned k = 1; k < pieces; ++k) targets.push_back(open + rest / pieces * k);
  std::vector<uint64_t> cuts;
  int depth = 1;
  bool inString = false;
  for (size_t i = open + 1; i < file.size() && cuts.size() < targets.size(); ++i) {
    const char c = file[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) break;
    if (c == ',' && depth == 1 && i + 1 > targets[cuts.size()]) {
      size_t next = i + 1;
      while (next < file.size() &&
             std::string_view(" \n\r\t").find(file[next]) != std::string_view::npos)
        ++next;
      if (next < file.size() && file[next] == '"') cuts.push_back(i);
      i = next - 1;
    }
  }
  return cuts;
}

// Members whose strings hold every byte the scan acts on, escaped quotes and
// backslashes, with runs of padding that move them across every position of a
// block and of a piece of the read.
std::string devicesFile(size_t shift) {
  const std::string members[] = {
      R"("a": {"x": "{[,]}", "y": [1, {"z": "\"},"}], "w": "\\"})",
      R"("b\"c": "\\\"", "d": [[], {}, "]\\"])",
      R"("e": {"s": "a,b", "t": "x\"{"})",
      R"("f": null)",
  };
  std::string file = "{\"version\": \"1\", \"devices\": {" + std::string(shift, ' ');
  for (int i = 0; i < 12; ++i) {
    if (i != 0) file += std::string(i % 3 == 0 ? shift % 5 : 0, ' ') + ",\n  ";
    file += members[i % 4];
    file += std::string(i * shift % 17, ' ');
  }
  return file + "}}";
}

std::optional<DeviceSplit> splitInPieces(const std::string& file, size_t piece, unsigned pieces,
                                         SplitMethod method = SplitMethod::kScan) {
  const PositionalRead read = [&file, piece](uint64_t offset, char* into, size_t size) -> size_t {
    if (offset >= file.size()) return 0;
    return file.copy(into, std::min(size, piece), static_cast<size_t>(offset));
  };
  return findDeviceSplit(read, file.size(), pieces, method);
}

TEST(DeviceSplit, CutsWhereAByteAtATimeModelCutsReadInAnyPieces) {
  for (size_t shift = 0; shift <= 70; ++shift) {
    const std::string file = devicesFile(shift);
    const uint64_t open = file.find("\"devices\": {") + 11;
    for (const unsigned pieces : {2u, 3u, 7u}) {
      const std::vector<uint64_t> expected = modelCuts(file, open, pieces);
      for (const size_t piece :
           {size_t{1}, size_t{2}, size_t{3}, size_t{15}, size_t{16}, size_t{17}, size_t{63},
            size_t{64}, size_t{65}, size_t{100}, file.size()}) {
        const std::optional<DeviceSplit> split = splitInPieces(file, piece, pieces);
        ASSERT_EQ(split.has_value(), !expected.empty())
            << "shift " << shift << " pieces " << pieces << " read " << piece;
        if (!split) continue;
        EXPECT_EQ(split->open, open);
        ASSERT_EQ(split->cuts, expected)
            << "shift " << shift << " pieces " << pieces << " read " << piece;
      }
    }
  }
}

// A file that ends inside the object, or inside a string, gives no split.
TEST(DeviceSplit, UnfinishedObjectsGiveNoCutsPastTheirEnd) {
  const std::string whole = devicesFile(5);
  for (size_t end = whole.find("\"devices\""); end < whole.size(); ++end) {
    const std::string file = whole.substr(0, end);
    const std::optional<DeviceSplit> split = splitInPieces(file, 64, 2);
    if (split) {
      EXPECT_EQ(split->cuts, modelCuts(file, split->open, 2)) << end;
    }
  }
}

// Laid out a member to a line, the cuts are guessed without a scan of the
// object, and they are the scan's own: the line breaks inside the members are
// indented further, and those inside strings are escapes, so no other comma
// is followed by the members' line break and indent. Without a line break
// before the first key, the object is scanned.
TEST(DeviceSplit, GuessesFromTheLayoutCutWhereTheScanCuts) {
  std::string file = "{\n  \"version\": \"1\",\n  \"devices\": {\n    ";
  for (int i = 0; i < 40; ++i) {
    if (i != 0) file += ",\n    ";
    file += "\"k" + std::to_string(i) +
            "\": {\n      \"a\": {\"x\": 1},\n      \"s\": \"t,\\n    \\\"\"";
    file += std::string(static_cast<size_t>(i * 7 % 23), ' ') + "\n    }";
  }
  file += "\n  }\n}\n";
  const uint64_t open = file.find("\"devices\": {") + 11;
  for (const unsigned pieces : {2u, 3u, 7u}) {
    for (const size_t piece : {size_t{1}, size_t{64}, file.size()}) {
      const std::optional<DeviceSplit> split =
          splitInPieces(file, piece, pieces, SplitMethod::kGuessFirst);
      ASSERT_TRUE(split.has_value());
      EXPECT_TRUE(split->guessed);
      EXPECT_EQ(split->open, open);
      EXPECT_EQ(split->cuts, modelCuts(file, open, pieces)) << pieces << " " << piece;
    }
  }
  const std::string compact = devicesFile(3);
  const std::optional<DeviceSplit> scanned =
      splitInPieces(compact, compact.size(), 2, SplitMethod::kGuessFirst);
  ASSERT_TRUE(scanned.has_value());
  EXPECT_FALSE(scanned->guessed);
  EXPECT_EQ(scanned->cuts, modelCuts(compact, scanned->open, 2));
}

}  // namespace
}  // namespace scan_report
