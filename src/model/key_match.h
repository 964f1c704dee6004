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
#include <span>
#include <string_view>

#include "util/byte_words.h"

namespace scan_report {

// True when `key` equals the field name `field` under simple case folding.
bool foldedEquals(std::string_view key, std::string_view field);

// Finds fields by key for one kind of record. A small open-addressing table
// keyed by the key's length and first byte finds the one field worth
// comparing: a device has twenty fields and each member of a file is matched,
// and scanning the names one by one took about a tenth of the run (guessing
// the next field, comparing in words: measured, no gain).
class KeyMatcher {
 public:
  static constexpr int kNoField = -1;
  // Records have a handful of fields; the table stays at most half full.
  static constexpr size_t kMaxFields = 32;

  // `fields` are distinct, non-empty, and at most kMaxFields.
  explicit KeyMatcher(std::span<const std::string_view> fields);

  // The index of the field `key` fills, or kNoField.
  int match(std::string_view key) const {
    if (!key.empty()) {
      for (size_t slot = slotOf(key);; slot = (slot + 1) % kSlots) {
        const uint8_t entry = slots_[slot];
        if (entry == 0) break;
        if (byte_words::sameText(fields_[entry - 1], key)) return entry - 1;
      }
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (foldedEquals(key, fields_[i])) return static_cast<int>(i);
    }
    return kNoField;
  }

 private:
  static constexpr size_t kSlots = 2 * kMaxFields;
  static size_t slotOf(std::string_view key) {
    return (key.size() * 31 + static_cast<unsigned char>(key[0])) % kSlots;
  }

  std::span<const std::string_view> fields_;
  uint8_t slots_[kSlots] = {};  // a field's index plus one; 0 for none
};

}  // namespace scan_report
