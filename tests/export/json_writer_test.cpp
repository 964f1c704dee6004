// The streaming JSON writer: where it puts commas, colons and line breaks,
// how it writes numbers, and how a refused write reaches the caller.
#include "export/json_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "export/output_sink.h"
#include "util/writer.h"

namespace scan_report {
namespace {

// Each test drives a JsonWriter over an OutputSink and compares what arrives once finish() has
// returned. The sink decides what is exercised: a string for exact layout and number text, a
// Writer printing into a string for the standard-output path, and a descriptor that refuses writes
// for the error path. Calls follow the nesting of the document, with key() naming a container
// before it is opened inside an object.
TEST(JsonWriter, LinesTheOuterLevelsAndPacksTheInnerOnes) {
  std::string text;
  OutputSink sink = OutputSink::toString(&text);
  JsonWriter json(sink);
  json.beginObject();
  json.member("a", int64_t{1});
  json.key("empty");
  json.beginArray();
  json.endArray();
  json.key("list");
  json.beginArray();
  // This object is the third level, so it goes on one line without spaces, while the root and
  // "list" give each element its own line. The empty array above closes as [] even at an outer
  // level.
  json.beginObject();
  json.member("x", "y");
  json.key("inner");
  json.beginArray();
  json.boolean(true);
  json.null();
  json.endArray();
  json.endObject();
  json.string("z");
  json.endArray();
  json.endObject();
  EXPECT_EQ(json.finish(), std::nullopt);
  EXPECT_EQ(text,
            "{\n"
            "  \"a\": 1,\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    {\"x\":\"y\",\"inner\":[true,null]},\n"
            "    \"z\"\n"
            "  ]\n"
            "}\n");
}

TEST(JsonWriter, NumbersAreExactOrShortestOrNull) {
  const struct {
    double value;
    const char* written;
  } doubles[] = {
      {0.1, "0.1"},
      {15.029585798816568, "15.029585798816568"},
      {25.0, "25"},
      {1e300, "1e+300"},
      {-0.0, "-0"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : doubles) {
    std::string text;
    OutputSink sink = OutputSink::toString(&text);
    JsonWriter json(sink);
    json.number(c.value);
    json.finish();
    EXPECT_EQ(text, std::string(c.written) + "\n") << c.value;
  }
  std::string text;
  OutputSink sink = OutputSink::toString(&text);
  JsonWriter json(sink);
  json.beginArray();
  // Both ends of the range must keep every digit; passed through a double, 9223372036854775807
  // would round to 9223372036854775808.
  json.integer(std::numeric_limits<int64_t>::min());
  json.integer(std::numeric_limits<int64_t>::max());
  json.endArray();
  json.finish();
  EXPECT_EQ(text, "[\n  -9223372036854775808,\n  9223372036854775807\n]\n");
}

// A document many chunks long arrives whole and in order, through a file and
// through the program's standard-output path alike.
TEST(JsonWriter, LargeDocumentArrivesWholeInChunks) {
  std::string expected;
  const auto write = [](OutputSink& sink) {
    JsonWriter json(sink);
    json.beginArray();
    for (int i = 0; i < 40000; ++i) json.string("element " + std::to_string(i));
    json.endArray();
    return json.finish();
  };
  OutputSink reference = OutputSink::toString(&expected);
  ASSERT_EQ(write(reference), std::nullopt);
  // A document shorter than a few chunks would never test how chunks are joined.
  ASSERT_GT(expected.size(), 4 * JsonWriter::kChunk);

  std::string printed;
  Writer writer = Writer::toString(&printed);
  OutputSink throughWriter = OutputSink::toWriter(&writer);
  EXPECT_EQ(write(throughWriter), std::nullopt);
  EXPECT_EQ(printed, expected);
}

TEST(JsonWriter, RefusedOutputIsReportedByFinish) {
  // /dev/full opens normally but fails writes with ENOSPC.
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  OutputSink sink = OutputSink::toDescriptor(fd);
  JsonWriter json(sink);
  json.beginArray();
  // Nothing is checked inside the loop: about 700 KB is passed on, and the refusal must still be
  // there for finish() to return.
  for (int i = 0; i < 20000; ++i) json.string("text that fills more than one chunk");
  json.endArray();
  const std::optional<Error> error = json.finish();
  close(fd);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->message().find("no space left"), std::string::npos) << error->message();
}

}  // namespace
}  // namespace scan_report
