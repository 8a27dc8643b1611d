// The state and preset commands "get-state", "restore-state", "list-presets", "load-preset", and the
// saved state that "add-slot" may carry, independent of the engine's Host.
//
// How the dispatcher calls them: find the first slot whose id equals the command's "id", pass its
// adapter (nullptr when there is no such slot) and send what comes back:
//
//   sendEvent(mosk::run_get_state(command, id, adapter));       // "state" or error "get-state"
//   sendEvent(mosk::run_restore_state(command, id, adapter));   // "state-restored" or error "restore-state"
//   if (auto e = mosk::run_list_presets(id, adapter)) sendEvent(*e);       // nothing without a slot
//   if (auto e = mosk::run_load_preset(command, id, adapter)) sendEvent(*e); // nothing without a slot
//
// "add-slot", after load and identity and before live_prepare:
//
//   if (auto failed = mosk::restore_saved_state(command, *adapter)) { /* fail add-slot with *failed */ }
//
// The engine does not roll back a failed restore or preset load; the adapter's state stays as it left it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "adapter.h"

namespace mosk {

nlohmann::json run_get_state(const nlohmann::json& command, std::int32_t slot_id, PluginAdapter* adapter);

// Fields: "state", an array of chunk objects; anything else (or no slot) answers "no such slot or state".
// An empty array still reaches the adapter as an empty state.
nlohmann::json run_restore_state(const nlohmann::json& command, std::int32_t slot_id, PluginAdapter* adapter);

std::optional<nlohmann::json> run_list_presets(std::int32_t slot_id, PluginAdapter* adapter);

// Fields: "preset" (a preset id, read as a string); the answer echoes the command's "preset" value.
std::optional<nlohmann::json> run_load_preset(const nlohmann::json& command, std::int32_t slot_id,
                                              PluginAdapter* adapter);

// The "state" member of an "add-slot" command: when it is an array with at least one element, its
// chunks go to restore_state. Answers the add-slot failure text ("Saved state could not be restored: "
// and the adapter's message) or nothing when there was nothing to restore or the restore succeeded.
std::optional<std::string> restore_saved_state(const nlohmann::json& command, PluginAdapter& adapter);

}  // namespace mosk
