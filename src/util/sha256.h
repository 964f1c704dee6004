// SHA-256 of a byte string, for the HTML report's Content-Security-Policy,
// which admits the page's own script and style by the digest of their text.
//
// sha256 returns the 32-byte digest of `bytes` as FIPS 180-4 defines it.
// base64Encode returns the standard base64 form (with '+', '/' and '=' padding)
// that a policy's 'sha256-...' source expects. Neither can fail.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace scan_report {

std::array<uint8_t, 32> sha256(std::string_view bytes);

std::string base64Encode(std::span<const uint8_t> bytes);

}  // namespace scan_report
