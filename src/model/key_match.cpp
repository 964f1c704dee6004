#include "model/key_match.h"

namespace scan_report {

bool foldedEquals(std::string_view key, std::string_view field) {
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

}  // namespace scan_report
