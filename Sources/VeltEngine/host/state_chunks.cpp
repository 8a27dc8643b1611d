#include "state_chunks.h"

#include "base64.h"
#include "text.h"

namespace mosk {
namespace {

std::string string_member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

std::string wire_text(std::string_view text) {
  std::string repaired = sanitize_utf8(text);
  if (repaired != text) return {};
  return repaired;
}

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
    chunk.id = string_member(element, "id");
    if (auto bytes = base64_decode(string_member(element, "b64"))) chunk.data = std::move(*bytes);
    state.chunks.push_back(std::move(chunk));
  }
  return state;
}

}  // namespace mosk
