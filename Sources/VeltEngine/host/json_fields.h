// How every command reads its fields and writes text into its answers. One rule per kind of field,
// shared by all commands, so a field means the same thing wherever it appears.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velt::engine {

using Json = nlohmann::json;

// The member `key` of an object, or nullptr when absent or when `command` is not an object.
const Json* member(const Json& command, std::string_view key);

// A 32-bit signed id: a JSON number gives its integer part, a JSON string the integer its leading
// decimal digits spell (optional sign; no digits give 0). Anything else, or absence, reads as 0.
// Values beyond the 32-bit range saturate.
std::int32_t read_id(const Json& command, std::string_view key);
std::int32_t id_from_value(const Json& value);

// An unsigned 32-bit number: a JSON number gives its integer part, saturated into 0 .. 2^32-1 with
// negative numbers reading as the largest value (so a negative route or size is never mistaken for
// 0). Anything else, or absence, reads as 0.
std::uint32_t read_u32(const Json& command, std::string_view key);

// A signed integer (rate, maxBlock): a JSON number gives its integer part, saturated into the
// 64-bit range. Anything else, or absence, reads as 0.
std::int64_t read_integer(const Json& command, std::string_view key);

// A string field is taken only when it holds a JSON string; anything else reads as "".
std::string read_string(const Json& command, std::string_view key);

// A field copied into the answer exactly as received; `fallback` when absent.
Json echoed(const Json& command, std::string_view key, Json fallback);

// The boolean value of a flag such as "on": true, or a number other than 0. Anything else is false.
bool read_flag(const Json& command, std::string_view key);

// Text for an event: the string itself when it is valid UTF-8, else "".
std::string wire_text(std::string_view bytes);

// {"event":"error","what":what,"slot":slot,"message":message}, both texts through wire_text.
Json error_event(std::string_view what, std::int32_t slot, std::string_view message);

}  // namespace velt::engine
