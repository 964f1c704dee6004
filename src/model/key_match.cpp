/*
 * Fills the slot table that KeyMatcher::match probes for an exact name, and supplies the folded
 * comparison it falls back on, field by field.
 */
#include "model/key_match.h"

#include <cassert>

namespace scan_report {

bool foldedEquals(std::string_view key, std::string_view field) {
  // Counts key bytes, which can outrun the field's: U+017F takes two for one 's'.
  size_t k = 0;
  for (const char expected : field) {
    if (k == key.size()) return false;
    const auto c = static_cast<unsigned char>(key[k]);
    if (c < 0x80) {
      const char lowered =
          c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
      if (lowered != expected) return false;
      ++k;
    } else if (expected == 's' && key.substr(k, 2) == "\xC5\xBF") {  // U+017F
      k += 2;
    } else if (expected == 'k' && key.substr(k, 3) == "\xE2\x84\xAA") {  // U+212A
      k += 3;
    } else {
      return false;
    }
  }
  return k == key.size();
}

KeyMatcher::KeyMatcher(std::span<const std::string_view> fields) : fields_(fields) {
  assert(fields.size() <= kMaxFields);
  for (size_t i = 0; i < fields.size(); ++i) {
    assert(!fields[i].empty());
    // A four-letter name starting with 'n' gets (124 + 110) % 64 = 42, or the next free slot.
    size_t slot = slotOf(fields[i]);
    while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
    slots_[slot] = static_cast<uint8_t>(i + 1);
  }
}

}  // namespace scan_report
