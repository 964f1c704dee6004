// Matching the keys of a JSON object to the fields of a record.
//
// A key fills the field whose name it equals exactly; failing that, the field
// whose name it equals under simple Unicode case folding. Field names are
// lower-case ASCII letters and underscores, so folding means: ASCII letters
// match case-insensitively, U+017F (long s) matches 's' and U+212A (Kelvin
// sign) matches 'k'; every other character must be equal.
#pragma once

#include <cstddef>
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
  static bool equals(std::string_view field, std::string_view key) {
    return field.size() == key.size() &&
           (key.empty() || std::memcmp(field.data(), key.data(), key.size()) == 0);
  }
  int matched(size_t index) {
    next_ = index + 1;
    return static_cast<int>(index);
  }

  std::span<const std::string_view> fields_;
  size_t next_ = 0;
};

}  // namespace scan_report
