// Plug-in text repair: everything that crosses the adapter interface is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace mosk {

// Replaces every invalid byte sequence with one U+FFFD. Cannot fail.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace mosk
