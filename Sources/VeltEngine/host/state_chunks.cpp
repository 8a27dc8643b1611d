#include "state_chunks.h"

#include "base64.h"
#include "host/json_fields.h"

namespace mosk {

using velt::engine::read_string;
using velt::engine::wire_text;

nlohmann::json chunks_to_json(const OpaqueState& state) {
  auto array = nlohmann::json::array();
  for (const auto& chunk : state.chunks) {
    array.push_back({{"id", wire_text(chunk.id)}, {"b64", base64_encode(chunk.data)}});
  }
  return array;
}

OpaqueState chunks_from_json(const nlohmann::json& chunks) {
  OpaqueState state;
  if (!chunks.is_array()) return state;
  for (const auto& element : chunks) {
    if (!element.is_object()) continue;
    StateChunk chunk;
    chunk.id = read_string(element, "id");
    if (auto bytes = base64_decode(read_string(element, "b64"))) chunk.data = std::move(*bytes);
    state.chunks.push_back(std::move(chunk));
  }
  return state;
}

}  // namespace mosk
