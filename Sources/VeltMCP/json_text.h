// Compact JSON writing for everything velt-mcp prints: keys in sorted order, "/" left unescaped, and
// every floating-point number in the shortest decimal form that reads back as the same double.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace velt::mcp {

using Json = nlohmann::json;

// The shortest decimal text that reads back as `value` (for example 0.1 rather than
// 0.1000000000000000055511151231257827). Positional for magnitudes from 1e-6 up to 1e21,
// exponent notation ("1e+21", "5e-324") outside that range. Negative zero prints as "0".
std::string shortestNumberText(double value);

// The compact JSON text of any value, scalars included. Objects come out with their keys in
// byte order (the order the object keeps them in). Strings are escaped as JSON requires and no
// further: non-ASCII text stays as UTF-8. Works without recursion, so any nesting depth the
// reader accepted can be written. Empty when the value holds something JSON cannot express
// (a non-finite number or a discarded value).
std::optional<std::string> writeJson(const Json& value);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string repairUtf8(std::string_view text);

}  // namespace velt::mcp
