// Standard Base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /", "=" padding) for the state chunks on the
// control channel.
//
// Decoding is strict, so that only text this encoder could have written is accepted and every
// accepted text decodes to exactly one byte string:
//   - the length must be a multiple of 4 (padding is required, the empty text is valid);
//   - only alphabet characters, plus "=" as the last one or two characters of the text;
//   - no white space of any kind: line breaks, spaces and tabs are refused, not skipped;
//   - no URL-safe alphabet ("-", "_");
//   - the bits a padded final group leaves unused must be zero.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mosk {

enum class Base64Fault : std::uint8_t {
  BAD_LENGTH,        // not a multiple of 4
  BAD_CHARACTER,     // outside the alphabet (white space included)
  MISPLACED_PADDING, // "=" anywhere but the last one or two places
  NONZERO_PAD_BITS,  // the final group carries bits that no byte uses
};

std::string base64_encode(std::span<const std::uint8_t> bytes);

std::expected<std::vector<std::uint8_t>, Base64Fault> base64_decode(std::string_view text);

}  // namespace mosk
