// ByteSource: where the JSON reader's bytes come from, a piece at a time.
//
// The reader asks for the next piece into a buffer of its own, so the input is
// never in memory whole: a file, a pipe and process substitution are all read
// the same way, and a file that shrinks while it is read simply ends early. A
// source gives what it has (at least one byte) or says the input has ended. A
// source that fails to read keeps the reason and ends; its owner then reports
// the read failure, which comes before whatever the reader made of the early
// end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace scan_report {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Copies the next at most `size` (> 0) bytes to `into` and returns how many;
  // 0 at the end of the input or after a failure.
  virtual size_t read(char* into, size_t size) = 0;

  // About how many bytes the whole input has, or 0 when that is unknown; for
  // sizing tables only.
  virtual size_t sizeHint() const { return 0; }
};

// Bytes already in memory, which must outlive the source.
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : rest_(text), size_(text.size()) {}

  size_t read(char* into, size_t size) override {
    const size_t n = std::min(size, rest_.size());
    if (n != 0) std::memcpy(into, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }
  size_t sizeHint() const override { return size_; }

 private:
  std::string_view rest_;
  size_t size_;
};

}  // namespace scan_report
