// Reading one control line as a JSON value. The grammar is JSON's, read without recursion; three
// things a general JSON library refuses or trusts are given a meaning every command can handle:
//
// - an escaped lone surrogate ("\ud800") becomes its three-byte encoding, text that is not valid
//   UTF-8, so the commands' text rules treat it as any invalid text;
// - a number beyond the range of a double reads as null, an invalid field;
// - a member of the line's object (or an element of its array) holding anything nested deeper than
//   kMaxJsonDepth levels reads as null, so nothing later (copies, echoes, the writer) walks an
//   unbounded depth.
//
// Anything that is not JSON text (invalid UTF-8, a NUL byte, anything after the value) gives nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/json_fields.h"

namespace velt::engine {

inline constexpr std::size_t kMaxJsonDepth = 512;

std::optional<Json> read_json_line(std::string_view line);

}  // namespace velt::engine
