// A streaming JSON writer: values go into one buffer that is handed to an
// OutputSink in large chunks, so a document of any size takes a fixed amount of
// memory and no tree of it is ever built.
//
// The caller opens and closes objects and arrays and writes keys and values in
// document order; the writer places the commas and colons. It does not check
// the caller's nesting: a key outside an object or an unbalanced close gives a
// broken document. Strings are escaped by appendJsonString (json_text.h).
// Integers are exact 64-bit decimals; doubles are the shortest text that reads
// back as the same double, and a NaN or an infinity (which JSON cannot hold) is
// written as null.
//
// Layout: the members and elements of the two outer levels each start a line,
// indented by two blanks a level; anything deeper is written compactly. So a
// document's top members, and each element of a top member's arrays (such as
// one device), take one line each. finish() adds the final line feed.
//
// Output reaches the sink whenever the buffer passes kChunk bytes, and the rest
// at finish(); a chunk always ends between two values, never inside a text, so
// no UTF-8 sequence is split between two writes. After the sink refuses output, nothing more is
// written and finish() returns the sink's error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/output_sink.h"
#include "util/error.h"

namespace scan_report {

class JsonWriter {
 public:
  static constexpr size_t kChunk = 64 * 1024;

  // Writes to `sink`, which must outlive the writer.
  explicit JsonWriter(OutputSink& sink);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();

  // The name of the next member of the open object. Names are the program's
  // own constants and are written as they are: they must not need escaping
  // (no '"', '\\' or control characters), which holds for snake_case names.
  void key(std::string_view name);

  void string(std::string_view text);
  void integer(int64_t value);
  void number(double value);
  void boolean(bool value);
  void null();

  // Key and value in one call.
  void member(std::string_view name, std::string_view text) {
    key(name);
    string(text);
  }
  void member(std::string_view name, const char* text) { member(name, std::string_view(text)); }
  void member(std::string_view name, int64_t value) {
    key(name);
    integer(value);
  }
  void member(std::string_view name, bool value) {
    key(name);
    boolean(value);
  }

  // Ends the document with a line feed and hands everything to the sink, then
  // flushes it. Returns the sink's error, or nullopt when all went out.
  std::optional<Error> finish();

 private:
  // Comma, line break and indentation before a value or a key.
  void separate();
  // Hands the buffer to the sink once it has grown past kChunk.
  void spill() {
    if (buffer_.size() >= kChunk) handOver();
  }
  void handOver();
  void close(char bracket);

  OutputSink& sink_;
  std::string buffer_;
  // One entry per open container: whether it holds an element yet.
  std::vector<bool> started_;
  bool afterKey_ = false;
};

}  // namespace scan_report
