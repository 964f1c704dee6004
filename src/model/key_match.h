// Matching the keys of a JSON object to the fields of a record.
//
// A key fills the field whose name it equals exactly; failing that, the field
// whose name it equals under simple Unicode case folding. Field names are
// lower-case ASCII letters and underscores, so folding means: ASCII letters
// match case-insensitively, U+017F (long s) matches 's' and U+212A (Kelvin
// sign) matches 'k'; every other character must be equal.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace scan_report {

// True when `key` equals the field name `field` under simple case folding.
bool foldedEquals(std::string_view key, std::string_view field);

// Finds fields by key for one kind of record. Records have a handful of
// fields with short names, so a plain scan is as fast as anything cleverer
// (guessing the next field, comparing in words: measured, no gain).
class KeyMatcher {
 public:
  static constexpr int kNoField = -1;

  explicit KeyMatcher(std::span<const std::string_view> fields) : fields_(fields) {}

  // The index of the field `key` fills, or kNoField.
  int match(std::string_view key) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i] == key) return static_cast<int>(i);
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (foldedEquals(key, fields_[i])) return static_cast<int>(i);
    }
    return kNoField;
  }

 private:
  std::span<const std::string_view> fields_;
};

}  // namespace scan_report
