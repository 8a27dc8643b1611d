// Plug-in text repair: everything that crosses the adapter interface is valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mosk {

// Replaces every invalid byte sequence with one U+FFFD. Cannot fail.
std::string sanitize_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of a code point up to U+10FFFF. A surrogate is encoded like any other
// code point, giving bytes that are not valid UTF-8 (sanitize_utf8 repairs them).
void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace mosk
