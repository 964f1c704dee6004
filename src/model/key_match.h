// Matching the keys of a JSON object to the fields of a record.
//
// A key fills the field whose name it equals exactly; failing that, the field
// whose name it equals under simple Unicode case folding. Field names are
// lower-case ASCII letters and underscores, so folding means: ASCII letters
// match case-insensitively, U+017F (long s) matches 's' and U+212A (Kelvin
// sign) matches 'k'; every other character must be equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace scan_report {

// True when `key` equals the field name `field` under simple case folding.
bool foldedEquals(std::string_view key, std::string_view field);

// Finds fields by key for one kind of record. Files usually list the keys of
// every record in the same order, so the matcher first tries the field after
// the one it matched last.
class KeyMatcher {
 public:
  static constexpr int kNoField = -1;

  explicit KeyMatcher(std::span<const std::string_view> fields) : fields_(fields) {}

  // The index of the field `key` fills, or kNoField.
  int match(std::string_view key) {
    const size_t count = fields_.size();
    if (next_ < count && equals(fields_[next_], key)) return matched(next_);
    for (size_t i = 0; i < count; ++i) {
      if (equals(fields_[i], key)) return matched(i);
    }
    for (size_t i = 0; i < count; ++i) {
      if (foldedEquals(key, fields_[i])) return matched(i);
    }
    return kNoField;
  }

 private:
  // Field names are short, so compare them in words without a library call.
  static bool equals(std::string_view field, std::string_view key) {
    if (field.size() != key.size()) return false;
    const char* a = field.data();
    const char* b = key.data();
    size_t n = key.size();
    for (; n >= 8; a += 8, b += 8, n -= 8) {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      if (x != y) return false;
    }
    if (n >= 4) {  // two overlapping words cover 4 to 7 bytes
      uint32_t x0, y0, x1, y1;
      std::memcpy(&x0, a, 4);
      std::memcpy(&y0, b, 4);
      std::memcpy(&x1, a + n - 4, 4);
      std::memcpy(&y1, b + n - 4, 4);
      return x0 == y0 && x1 == y1;
    }
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  int matched(size_t index) {
    next_ = index + 1;
    return static_cast<int>(index);
  }

  std::span<const std::string_view> fields_;
  size_t next_ = 0;
};

}  // namespace scan_report
