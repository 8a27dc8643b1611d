#include "state_commands.h"

#include "host/json_fields.h"
#include "state_chunks.h"

namespace mosk {
namespace {

using nlohmann::json;
using namespace velt::engine;  // the field and text rules of json_fields

json preset_object(const PresetEntry& preset) {
  return {{"id", wire_text(preset.id)}, {"name", wire_text(preset.name)}, {"folder", wire_text(preset.folder)}};
}

}  // namespace

json run_get_state(const json& command, std::int32_t slot_id, PluginAdapter* adapter) {
  if (adapter == nullptr) return error_event("get-state", slot_id, "no such slot");
  auto state = adapter->capture_state();
  if (!state) return error_event("get-state", slot_id, state.error().message);
  return {{"event", "state"}, {"slot", slot_id}, {"chunks", chunks_to_json(*state)}};
}

json run_restore_state(const json& command, std::int32_t slot_id, PluginAdapter* adapter) {
  const json* state = member(command, "state");
  if (adapter == nullptr || state == nullptr || !state->is_array()) {
    return error_event("restore-state", slot_id, "no such slot or state");
  }
  if (auto failed = adapter->restore_state(chunks_from_json(*state))) {
    return error_event("restore-state", slot_id, failed->message);
  }
  return {{"event", "state-restored"}, {"slot", slot_id}};
}

std::optional<json> run_list_presets(std::int32_t slot_id, PluginAdapter* adapter) {
  if (adapter == nullptr) return std::nullopt;
  auto presets = json::array();
  for (const auto& preset : adapter->presets()) presets.push_back(preset_object(preset));
  return json{{"event", "presets"}, {"slot", slot_id}, {"presets", std::move(presets)}};
}

std::optional<json> run_load_preset(const json& command, std::int32_t slot_id, PluginAdapter* adapter) {
  if (adapter == nullptr) return std::nullopt;
  if (auto failed = adapter->load_preset(read_string(command, "preset"))) {
    return error_event("load-preset", slot_id, failed->message);
  }
  return json{{"event", "preset-loaded"}, {"slot", slot_id}, {"preset", echoed(command, "preset", "")}};
}

std::optional<std::string> restore_saved_state(const json& command, PluginAdapter& adapter) {
  const json* state = member(command, "state");
  if (state == nullptr || !state->is_array() || state->empty()) return std::nullopt;
  if (auto failed = adapter.restore_state(chunks_from_json(*state))) {
    return "Saved state could not be restored: " + failed->message;
  }
  return std::nullopt;
}

}  // namespace mosk
