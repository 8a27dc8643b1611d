// The parameter commands "list-params" and "set-param", independent of the engine's Host.
//
// How the dispatcher calls them: find the first slot whose id equals the command's "id" (read by the
// channel's integer rule), then send the one event returned:
//
//   sendEvent(mosk::run_list_params(command, id, slot ? slot->adapter.get() : nullptr));
//   sendEvent(mosk::run_set_param(command, id, slot ? slot->adapter.get() : nullptr));
//
// A null adapter (no slot with that id) answers the param-error "The plug-in is not loaded.". Both
// always answer exactly one event: "params" / "param-set" on success, "param-error" otherwise, each
// carrying "slot" and the command's "req" (echoed as received, 0 when absent). A refusal changes
// nothing in the plug-in.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "adapter.h"

namespace mosk {

// Fields: "search" (string, optional). Lists the automatable, writable parameters whose name
// contains the search text in any case; at most 100 objects, "more" counting the ones left out.
nlohmann::json run_list_params(const nlohmann::json& command, std::int32_t slot_id, PluginAdapter* adapter);

// Fields: "param" (an id or a name), then "text" (read by the plug-in) or "value" (normalized,
// clamped into 0 to 1). An exact id beats any name.
nlohmann::json run_set_param(const nlohmann::json& command, std::int32_t slot_id, PluginAdapter* adapter);

}  // namespace mosk
