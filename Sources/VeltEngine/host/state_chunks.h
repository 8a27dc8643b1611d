// State chunks on the control channel: each StateChunk travels as the object
// {"id": chunk name, "b64": the chunk's bytes in strict standard Base64}.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "adapter.h"

namespace mosk {

// One chunk object per chunk, in order; an empty state gives an empty array.
nlohmann::json chunks_to_json(const OpaqueState& state);

// One StateChunk per element that is a JSON object, in array order; other elements are skipped.
// id: the "id" string (empty when absent or not a string). data: "b64" decoded strictly (empty when
// absent, not a string or not valid Base64). Anything but an array gives an empty state.
OpaqueState chunks_from_json(const nlohmann::json& chunks);

}  // namespace mosk
