// Text conversions between the SDK's UTF-16 strings and the UTF-8 that crosses the adapter interface.
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <pluginterfaces/vst/vsttypes.h>

namespace mosk::vst3host {

// Code units up to the first 0 or at most max units; a high surrogate followed (within max) by a low one
// forms one code point, any other surrogate becomes U+FFFD. The result is passed through sanitize_utf8.
// A null pointer gives "".
std::string utf16_to_utf8(const Steinberg::Vst::TChar* units, std::size_t max);

// Strict UTF-8 to UTF-16 for a String128: refuses malformed, overlong or truncated sequences, encoded
// surrogates, code points above U+10FFFF, and results longer than 127 code units.
std::optional<std::u16string> utf8_to_string128(const std::string& text);

}  // namespace mosk::vst3host
