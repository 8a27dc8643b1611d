#include "model_json.h"

#include <algorithm>
#include <stdexcept>

namespace velt::app {
namespace {

constexpr int kFileVersion = 1;

// A member of a kept file that is not what this Velt writes; caught where a file is read.
struct BadMember : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const Json& member(const Json& object, const char* name, const std::string& where) {
  if (!object.is_object()) throw BadMember(where + " is not an object");
  const auto found = object.find(name);
  if (found == object.end()) throw BadMember(where + " has no \"" + name + "\"");
  return *found;
}

std::string text(const Json& object, const char* name, const std::string& where) {
  const Json& value = member(object, name, where);
  if (!value.is_string()) throw BadMember("\"" + std::string(name) + "\" of " + where + " is not a string");
  return value.get<std::string>();
}

bool flag(const Json& object, const char* name, const std::string& where) {
  const Json& value = member(object, name, where);
  if (!value.is_boolean()) throw BadMember("\"" + std::string(name) + "\" of " + where + " is not true or false");
  return value.get<bool>();
}

std::int64_t whole(const Json& object, const char* name, const std::string& where) {
  const Json& value = member(object, name, where);
  if (!value.is_number_integer()) throw BadMember("\"" + std::string(name) + "\" of " + where + " is not a whole number");
  return value.get<std::int64_t>();
}

const Json& list(const Json& object, const char* name, const std::string& where) {
  const Json& value = member(object, name, where);
  if (!value.is_array()) throw BadMember("\"" + std::string(name) + "\" of " + where + " is not a list");
  return value;
}

const Json& table(const Json& object, const char* name, const std::string& where) {
  const Json& value = member(object, name, where);
  if (!value.is_object()) throw BadMember("\"" + std::string(name) + "\" of " + where + " is not an object");
  return value;
}

void check_version(const Json& json) {
  if (whole(json, "version", "the file") != kFileVersion) throw BadMember("the file is of another version of Velt");
}

Json source_json(const PluginSource& source) {
  return {{"name", source.name}, {"format", source.format}, {"path", source.path}, {"uid", source.uid}};
}

PluginSource read_source(const Json& json, const std::string& where) {
  return {text(json, "name", where), text(json, "format", where), text(json, "path", where), text(json, "uid", where)};
}

Json kept_plugin_json(const Plugin& plugin) {
  Json json = source_json(plugin.source);
  json.update({{"id", plugin.id}, {"bypassed", plugin.bypassed}, {"preset", plugin.preset}, {"savedState", plugin.savedState},
               {"state", load_state_name(plugin.state)}, {"reason", plugin.reason}});
  return json;
}

Plugin read_kept_plugin(const Json& json, const std::string& where) {
  Plugin plugin;
  plugin.source = read_source(json, where);
  plugin.id = whole(json, "id", where);
  if (plugin.id <= 0) throw BadMember("\"id\" of " + where + " is not above 0");
  plugin.bypassed = flag(json, "bypassed", where);
  plugin.preset = text(json, "preset", where);
  plugin.savedState = text(json, "savedState", where);
  const auto state = load_state_from_name(text(json, "state", where));
  if (!state) throw BadMember("\"state\" of " + where + " is not Loaded, Loading, Failed or Quarantined");
  plugin.state = *state;
  plugin.reason = text(json, "reason", where);
  return plugin;
}

Json preset_plugin_json(const PresetPlugin& plugin) {
  Json json = source_json(plugin.source);
  json.update({{"bypassed", plugin.bypassed}, {"preset", plugin.preset}, {"savedState", plugin.savedState}});
  return json;
}

PresetPlugin read_preset_plugin(const Json& json, const std::string& where) {
  return {read_source(json, where), flag(json, "bypassed", where), text(json, "preset", where), text(json, "savedState", where)};
}

template <typename Read>
std::expected<void, std::string> read_guarded(Read&& read) {
  try {
    read();
    return {};
  } catch (const BadMember& bad) {
    return std::unexpected(std::string(bad.what()));
  }
}

}  // namespace

Json plugin_json(const Plugin& plugin) {
  Json json = {{"id", plugin.id},
               {"name", plugin.source.name},
               {"format", plugin.source.format},
               {"bypassed", plugin.bypassed},
               {"preset", plugin.preset.empty() ? Json() : Json(plugin.preset)},
               {"state", load_state_name(plugin.state)}};
  if (!plugin.reason.empty()) json["reason"] = plugin.reason;
  return json;
}

Json chain_json(const Chain& chain) {
  Json plugins = Json::array();
  for (const Plugin& plugin : chain.plugins) plugins.push_back(plugin_json(plugin));
  return {{"id", chain.id}, {"input", chain.input}, {"output", chain.output}, {"bypassed", chain.bypassed}, {"plugins", plugins}};
}

Json chains_file_json(const AppState& state) {
  Json chains = Json::array();
  for (const Chain& chain : state.chains) {
    Json plugins = Json::array();
    for (const Plugin& plugin : chain.plugins) plugins.push_back(kept_plugin_json(plugin));
    chains.push_back({{"id", chain.id}, {"input", chain.input}, {"output", chain.output}, {"bypassed", chain.bypassed}, {"plugins", plugins}});
  }
  return {{"version", kFileVersion}, {"nextChainNumber", state.nextChainNumber}, {"nextPluginId", state.nextPluginId}, {"chains", chains}};
}

Json presets_file_json(const AppState& state) {
  Json chainPresets = Json::object();
  for (const auto& [name, plugins] : state.chainPresets) {
    Json kept = Json::array();
    for (const PresetPlugin& plugin : plugins) kept.push_back(preset_plugin_json(plugin));
    chainPresets[name] = kept;
  }
  return {{"version", kFileVersion}, {"yourPresets", state.yourPresets}, {"chainPresets", chainPresets}};
}

Json settings_file_json(const AppState& state) {
  return {{"version", kFileVersion},
          {"bufferSize", state.settings.bufferSize},
          {"openAtLogin", state.settings.openAtLogin},
          {"excludedApps", state.excludedApps}};
}

std::expected<void, std::string> read_chains_file_json(const Json& json, AppState& into) {
  return read_guarded([&] {
    check_version(json);
    std::vector<Chain> chains;
    std::int64_t highestId = 0;
    for (const Json& kept : list(json, "chains", "the file")) {
      const std::string where = "chain " + std::to_string(chains.size() + 1);
      Chain chain{text(kept, "id", where), text(kept, "input", where), text(kept, "output", where), flag(kept, "bypassed", where), {}};
      for (const Json& plugin : list(kept, "plugins", where)) {
        chain.plugins.push_back(read_kept_plugin(plugin, "plug-in " + std::to_string(chain.plugins.size() + 1) + " of " + where));
        highestId = std::max(highestId, chain.plugins.back().id);
      }
      chains.push_back(std::move(chain));
    }
    const std::int64_t nextChain = whole(json, "nextChainNumber", "the file");
    const std::int64_t nextPlugin = whole(json, "nextPluginId", "the file");
    if (nextChain < 1 || nextPlugin <= highestId) throw BadMember("the file's next numbers are below ones it uses");
    into.chains = std::move(chains);
    into.nextChainNumber = static_cast<std::uint64_t>(nextChain);
    into.nextPluginId = nextPlugin;
  });
}

std::expected<void, std::string> read_presets_file_json(const Json& json, AppState& into) {
  return read_guarded([&] {
    check_version(json);
    decltype(AppState::yourPresets) yourPresets;
    for (const auto& [identity, presets] : table(json, "yourPresets", "the file").items()) {
      if (!presets.is_object()) throw BadMember("the presets of " + identity + " are not an object");
      for (const auto& [name, state] : presets.items()) {
        if (!state.is_string()) throw BadMember("preset \"" + name + "\" of " + identity + " is not a string");
        yourPresets[identity][name] = state.get<std::string>();
      }
    }
    decltype(AppState::chainPresets) chainPresets;
    for (const auto& [name, plugins] : table(json, "chainPresets", "the file").items()) {
      const std::string where = "chain preset \"" + name + "\"";
      if (!plugins.is_array()) throw BadMember(where + " is not a list");
      for (const Json& plugin : plugins) chainPresets[name].push_back(read_preset_plugin(plugin, "a plug-in of " + where));
      chainPresets.try_emplace(name);
    }
    into.yourPresets = std::move(yourPresets);
    into.chainPresets = std::move(chainPresets);
  });
}

std::expected<void, std::string> read_settings_file_json(const Json& json, AppState& into) {
  return read_guarded([&] {
    check_version(json);
    const std::int64_t frames = whole(json, "bufferSize", "the file");
    if (frames != 128 && frames != 256 && frames != 512) throw BadMember("\"bufferSize\" is not 128, 256 or 512");
    std::vector<std::string> excluded;
    for (const Json& app : list(json, "excludedApps", "the file")) {
      if (!app.is_string()) throw BadMember("an excluded app is not a string");
      excluded.push_back(app.get<std::string>());
    }
    std::sort(excluded.begin(), excluded.end());
    excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
    into.settings = {static_cast<int>(frames), flag(json, "openAtLogin", "the file")};
    into.excludedApps = std::move(excluded);
  });
}

const char* load_state_name(LoadState state) {
  switch (state) {
    case LoadState::Loaded: return "Loaded";
    case LoadState::Loading: return "Loading";
    case LoadState::Failed: return "Failed";
    case LoadState::Quarantined: return "Quarantined";
  }
  return "Failed";
}

std::optional<LoadState> load_state_from_name(const std::string& name) {
  for (const LoadState state : {LoadState::Loaded, LoadState::Loading, LoadState::Failed, LoadState::Quarantined})
    if (name == load_state_name(state)) return state;
  return std::nullopt;
}

}  // namespace velt::app
