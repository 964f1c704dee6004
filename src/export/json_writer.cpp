#include "export/json_writer.h"

#include <charconv>
#include <cmath>

#include "export/json_text.h"

namespace scan_report {
namespace {

// Containers up to this depth put each of their elements on a line of its own.
constexpr size_t kLinedDepth = 2;

void breakLine(std::string& out, size_t depth) {
  out.push_back('\n');
  out.append(2 * depth, ' ');
}

}  // namespace

JsonWriter::JsonWriter(OutputSink& sink) : sink_(sink) { buffer_.reserve(kChunk + 4096); }

void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (started_.empty()) return;
  if (started_.back()) buffer_.push_back(',');
  started_.back() = true;
  if (started_.size() <= kLinedDepth) breakLine(buffer_, started_.size());
}

void JsonWriter::beginObject() {
  separate();
  buffer_.push_back('{');
  started_.push_back(false);
}

void JsonWriter::beginArray() {
  separate();
  buffer_.push_back('[');
  started_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool hadElements = !started_.empty() && started_.back();
  if (!started_.empty()) started_.pop_back();
  if (hadElements && started_.size() < kLinedDepth) breakLine(buffer_, started_.size());
  buffer_.push_back(bracket);
  spill();
}

void JsonWriter::endObject() { close('}'); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
  separate();
  // Every device writes sixteen names, so they skip the escaper.
  buffer_.push_back('"');
  buffer_.append(name);
  buffer_.push_back('"');
  buffer_.append(started_.size() <= kLinedDepth ? ": " : ":");
  afterKey_ = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  appendJsonString(buffer_, text);
  spill();
}

void JsonWriter::integer(int64_t value) {
  separate();
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  buffer_.append(digits, static_cast<size_t>(end - digits));
}

void JsonWriter::number(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  separate();
  // The shortest form that reads back as the same double; written in plain
  // or exponent form, both of which are JSON numbers.
  char digits[32];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  buffer_.append(digits, static_cast<size_t>(end - digits));
}

void JsonWriter::boolean(bool value) {
  separate();
  buffer_.append(value ? "true" : "false");
}

void JsonWriter::null() {
  separate();
  buffer_.append("null");
}

void JsonWriter::handOver() {
  // A sink that refused output before refuses this too and writes nothing.
  sink_.write(buffer_);
  buffer_.clear();
}

std::optional<Error> JsonWriter::finish() {
  buffer_.push_back('\n');
  handOver();
  if (!sink_.flush()) return *sink_.error();
  return std::nullopt;
}

}  // namespace scan_report
