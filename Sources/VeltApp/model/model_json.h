// The app state as JSON: the shapes the agent's ops answer with, and the files kept in the data folder.
#pragma once

#include "app_state.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace velt::app {

using Json = nlohmann::json;

// A plug-in {"id","name","format","bypassed","preset","state"[,"reason"]} ("preset" null when none);
// a chain {"id","input","output","bypassed","plugins"}. What only the running app knows ("inSound",
// "delay") the caller adds.
Json plugin_json(const Plugin& plugin);
Json chain_json(const Chain& chain);

// The three parts of the state as kept on disk, each in a file of its own, and back. Reading takes
// `into` and fills in its part; a member of the wrong type or shape is an error naming it, and `into`
// is then left as it was.
Json chains_file_json(const AppState& state);
Json presets_file_json(const AppState& state);
Json settings_file_json(const AppState& state);
std::expected<void, std::string> read_chains_file_json(const Json& json, AppState& into);
std::expected<void, std::string> read_presets_file_json(const Json& json, AppState& into);
std::expected<void, std::string> read_settings_file_json(const Json& json, AppState& into);

}  // namespace velt::app
