#include "app_model.h"

#include <algorithm>

namespace velt::app {
namespace {

std::unexpected<std::string> fail(std::string sentence) { return std::unexpected(std::move(sentence)); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + quoted(name);
  return text;
}

// Both for the state being changed and for the state as it is (State is AppState or const AppState).
template <typename State>
auto find_chain(State& state, const std::string& id) -> decltype(&state.chains.front()) {
  for (auto& chain : state.chains)
    if (chain.id == id) return &chain;
  return nullptr;
}

// The chain holding the plug-in and its place there.
template <typename State>
auto find_plugin(State& state, std::int64_t id) -> std::pair<decltype(&state.chains.front()), std::size_t> {
  for (auto& chain : state.chains)
    for (std::size_t index = 0; index < chain.plugins.size(); ++index)
      if (chain.plugins[index].id == id) return {&chain, index};
  return {nullptr, 0};
}

std::string no_chain(const AppState& state, const std::string& id) {
  if (state.chains.empty()) return "Velt has no chain " + quoted(id) + "; it has no chains yet (new_chain makes one).";
  std::vector<std::string> ids;
  for (const Chain& chain : state.chains) ids.push_back(chain.id);
  return "Velt has no chain " + quoted(id) + "; its chains are " + joined(ids) + ".";
}

std::string no_plugin(std::int64_t id) {
  return "Velt has no plug-in " + std::to_string(id) + "; chains lists every plug-in with its id.";
}

// The checked index of a 1-based position in a list of `count` places.
Outcome<std::size_t> place(std::optional<int> position, std::size_t count, const Chain& chain, const char* what) {
  if (!position) return count;
  if (*position < 1 || static_cast<std::size_t>(*position) > count)
    return fail("Position " + std::to_string(*position) + " is not a place " + what + " in chain " + quoted(chain.id) + "; give 1 to " +
                std::to_string(count) + ", 1 being the top.");
  return static_cast<std::size_t>(*position - 1);
}

Plugin fresh_plugin(AppState& state, const PluginSource& source, bool bypassed, std::string preset, std::string savedState) {
  Plugin plugin;
  plugin.id = state.nextPluginId++;
  plugin.source = source;
  plugin.bypassed = bypassed;
  plugin.preset = std::move(preset);
  plugin.savedState = std::move(savedState);
  return plugin;
}

}  // namespace

template <typename T, typename Edit>
Outcome<T> AppModel::change(const std::optional<std::string>& label, Edit&& edit) {
  AppState next = state_;
  Outcome<T> outcome = edit(next);
  if (!outcome) return outcome;
  Snapshot before = Snapshot::of(state_);
  const bool undoable = label && (next.chains != state_.chains || next.yourPresets != state_.yourPresets ||
                                  next.chainPresets != state_.chainPresets);
  state_ = std::move(next);
  if (undoable) history_.record(*label, std::move(before));
  return outcome;
}

const Chain* AppModel::findChain(const std::string& id) const { return find_chain(state_, id); }

const Plugin* AppModel::findPlugin(std::int64_t id) const {
  const auto [chain, index] = find_plugin(state_, id);
  return chain ? &chain->plugins[index] : nullptr;
}

const Chain* AppModel::chainOf(std::int64_t id) const { return find_plugin(state_, id).first; }

Outcome<NewChain> AppModel::newChain(const std::string& input, const std::string& output) {
  if (input.empty() || output.empty())
    return fail("A chain needs an input and an output: \"All Apps\" or an app, and \"All Outputs\" or a device (inputs_and_outputs lists them).");
  for (const Chain& chain : state_.chains)
    if (chain.input == input && chain.output == output) return NewChain{chain, true};
  return change<NewChain>("making the chain for " + input, [&](AppState& state) -> Outcome<NewChain> {
    Chain chain;
    chain.id = "chain-" + std::to_string(state.nextChainNumber++);
    chain.input = input;
    chain.output = output;
    state.chains.push_back(chain);
    return NewChain{chain, false};
  });
}

Outcome<Chain> AppModel::changeChain(const std::string& id, const ChainChange& request) {
  return change<Chain>("changing the chain for " + (findChain(id) ? findChain(id)->input : id), [&](AppState& state) -> Outcome<Chain> {
    Chain* chain = find_chain(state, id);
    if (!chain) return fail(no_chain(state, id));
    if ((request.input && request.input->empty()) || (request.output && request.output->empty()))
      return fail("A chain's input and output cannot be empty; inputs_and_outputs lists what a chain can take.");
    const std::string input = request.input.value_or(chain->input);
    const std::string output = request.output.value_or(chain->output);
    for (const Chain& other : state.chains)
      if (&other != chain && other.input == input && other.output == output)
        return fail("Chain " + quoted(other.id) + " already takes " + input + " to " + output + "; change or delete that one instead.");
    chain->input = input;
    chain->output = output;
    chain->bypassed = request.bypassed.value_or(chain->bypassed);
    return *chain;
  });
}

Outcome<void> AppModel::deleteChain(const std::string& id) {
  return change<void>("deleting the chain for " + (findChain(id) ? findChain(id)->input : id), [&](AppState& state) -> Outcome<void> {
    if (!find_chain(state, id)) return fail(no_chain(state, id));
    std::erase_if(state.chains, [&](const Chain& chain) { return chain.id == id; });
    return {};
  });
}

Outcome<Plugin> AppModel::insertPlugin(const std::string& chainId, const PluginSource& source, std::optional<int> position,
                                       const std::string& savedState) {
  return change<Plugin>("inserting " + source.name, [&](AppState& state) -> Outcome<Plugin> {
    Chain* chain = find_chain(state, chainId);
    if (!chain) return fail(no_chain(state, chainId));
    if (source.name.empty() || source.path.empty()) return fail("A plug-in to insert needs its name and where it is installed.");
    if (source.format != "CLAP" && source.format != "VST3" && source.format != "AU")
      return fail("A plug-in's format is CLAP, VST3 or AU, not " + quoted(source.format) + ".");
    const auto at = place(position, chain->plugins.size() + 1, *chain, "to insert at");
    if (!at) return fail(at.error());
    Plugin plugin = fresh_plugin(state, source, false, {}, savedState);
    chain->plugins.insert(chain->plugins.begin() + static_cast<std::ptrdiff_t>(position ? *at : chain->plugins.size()), plugin);
    return plugin;
  });
}

Outcome<Plugin> AppModel::changePlugin(std::int64_t id, const PluginChange& request) {
  const Plugin* known = findPlugin(id);
  return change<Plugin>((request.position ? "moving " : "switching ") + (known ? known->source.name : "a plug-in"),
                        [&](AppState& state) -> Outcome<Plugin> {
                          auto [chain, index] = find_plugin(state, id);
                          if (!chain) return fail(no_plugin(id));
                          const auto to = place(request.position, chain->plugins.size(), *chain, "to move to");
                          if (!to) return fail(to.error());
                          Plugin plugin = chain->plugins[index];
                          plugin.bypassed = request.bypassed.value_or(plugin.bypassed);
                          chain->plugins.erase(chain->plugins.begin() + static_cast<std::ptrdiff_t>(index));
                          const std::size_t target = request.position ? *to : index;
                          chain->plugins.insert(chain->plugins.begin() + static_cast<std::ptrdiff_t>(target), plugin);
                          return plugin;
                        });
}

Outcome<void> AppModel::removePlugin(std::int64_t id) {
  const Plugin* known = findPlugin(id);
  return change<void>("removing " + (known ? known->source.name : "a plug-in"), [&](AppState& state) -> Outcome<void> {
    auto [chain, index] = find_plugin(state, id);
    if (!chain) return fail(no_plugin(id));
    chain->plugins.erase(chain->plugins.begin() + static_cast<std::ptrdiff_t>(index));
    return {};
  });
}

Outcome<Plugin> AppModel::copyPlugin(std::int64_t id, const std::optional<std::string>& chainId, bool move) {
  const Plugin* known = findPlugin(id);
  const std::string name = known ? known->source.name : "a plug-in";
  return change<Plugin>((move ? "moving " : "copying ") + name, [&](AppState& state) -> Outcome<Plugin> {
    auto [from, index] = find_plugin(state, id);
    if (!from) return fail(no_plugin(id));
    if (move && !chainId) return fail("To move plug-in " + std::to_string(id) + ", give the chain to move it to; without one it is duplicated.");
    Chain* to = chainId ? find_chain(state, *chainId) : from;
    if (!to) return fail(no_chain(state, *chainId));
    Plugin plugin = from->plugins[index];
    if (move) {
      from->plugins.erase(from->plugins.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      plugin = fresh_plugin(state, plugin.source, plugin.bypassed, plugin.preset, plugin.savedState);
    }
    const std::size_t at = chainId ? to->plugins.size() : index + 1;
    to->plugins.insert(to->plugins.begin() + static_cast<std::ptrdiff_t>(at), plugin);
    return plugin;
  });
}

Outcome<Plugin> AppModel::setLoadState(std::int64_t id, LoadState loadState, const std::string& reason) {
  return change<Plugin>(std::nullopt, [&](AppState& state) -> Outcome<Plugin> {
    auto [chain, index] = find_plugin(state, id);
    if (!chain) return fail(no_plugin(id));
    chain->plugins[index].state = loadState;
    chain->plugins[index].reason = reason;
    return chain->plugins[index];
  });
}

Outcome<Plugin> AppModel::setSavedState(std::int64_t id, const std::string& savedState) {
  return change<Plugin>(std::nullopt, [&](AppState& state) -> Outcome<Plugin> {
    auto [chain, index] = find_plugin(state, id);
    if (!chain) return fail(no_plugin(id));
    chain->plugins[index].savedState = savedState;
    return chain->plugins[index];
  });
}

Outcome<Plugin> AppModel::presetLoaded(std::int64_t id, const std::string& preset, const std::string& savedState) {
  return change<Plugin>("loading " + preset, [&](AppState& state) -> Outcome<Plugin> {
    auto [chain, index] = find_plugin(state, id);
    if (!chain) return fail(no_plugin(id));
    chain->plugins[index].preset = preset;
    chain->plugins[index].savedState = savedState;
    return chain->plugins[index];
  });
}

Outcome<std::vector<std::string>> AppModel::yourPresets(std::int64_t id) const {
  const Plugin* plugin = findPlugin(id);
  if (!plugin) return fail(no_plugin(id));
  std::vector<std::string> names;
  if (const auto found = state_.yourPresets.find(plugin->source.identity()); found != state_.yourPresets.end())
    for (const auto& entry : found->second) names.push_back(entry.first);
  return names;
}

Outcome<std::string> AppModel::yourPreset(std::int64_t id, const std::string& name) const {
  const auto names = yourPresets(id);
  if (!names) return fail(names.error());
  const Plugin* plugin = findPlugin(id);
  if (std::find(names->begin(), names->end(), name) == names->end())
    return fail(plugin->source.name + " has none of Your Presets named " + quoted(name) +
                (names->empty() ? std::string("; it has none yet (save_preset keeps one).") : "; it has " + joined(*names) + "."));
  return state_.yourPresets.at(plugin->source.identity()).at(name);
}

Outcome<void> AppModel::saveYourPreset(std::int64_t id, const std::string& name) {
  return change<void>("saving " + name, [&](AppState& state) -> Outcome<void> {
    auto [chain, index] = find_plugin(state, id);
    if (!chain) return fail(no_plugin(id));
    if (name.empty()) return fail("A preset needs a name.");
    const Plugin& plugin = chain->plugins[index];
    state.yourPresets[plugin.source.identity()][name] = plugin.savedState;
    chain->plugins[index].preset = name;
    return {};
  });
}

Outcome<void> AppModel::deleteYourPreset(std::int64_t id, const std::string& name) {
  if (auto known = yourPreset(id, name); !known) return fail(known.error());
  const std::string identity = findPlugin(id)->source.identity();
  return change<void>("deleting " + name, [&](AppState& state) -> Outcome<void> {
    auto& presets = state.yourPresets[identity];
    presets.erase(name);
    if (presets.empty()) state.yourPresets.erase(identity);
    return {};
  });
}

std::vector<std::string> AppModel::chainPresets() const {
  std::vector<std::string> names;
  for (const auto& entry : state_.chainPresets) names.push_back(entry.first);
  return names;
}

Outcome<void> AppModel::saveChainPreset(const std::string& chainId, const std::string& name) {
  return change<void>("saving chain preset " + name, [&](AppState& state) -> Outcome<void> {
    const Chain* chain = find_chain(state, chainId);
    if (!chain) return fail(no_chain(state, chainId));
    if (name.empty()) return fail("A chain preset needs a name.");
    std::vector<PresetPlugin> plugins;
    for (const Plugin& plugin : chain->plugins) plugins.push_back({plugin.source, plugin.bypassed, plugin.preset, plugin.savedState});
    state.chainPresets[name] = std::move(plugins);
    return {};
  });
}

Outcome<Chain> AppModel::loadChainPreset(const std::string& chainId, const std::string& name,
                                         const std::function<bool(const PluginSource&)>& installed) {
  return change<Chain>("loading chain preset " + name, [&](AppState& state) -> Outcome<Chain> {
    Chain* chain = find_chain(state, chainId);
    if (!chain) return fail(no_chain(state, chainId));
    const auto preset = state.chainPresets.find(name);
    if (preset == state.chainPresets.end()) {
      const std::vector<std::string> names = chainPresets();
      return fail("Velt has no chain preset " + quoted(name) +
                  (names.empty() ? std::string("; none is saved yet (save_chain_preset keeps one).") : "; its chain presets are " + joined(names) + "."));
    }
    chain->plugins.clear();
    for (const PresetPlugin& kept : preset->second) {
      const bool here = installed(kept.source);
      Plugin plugin = fresh_plugin(state, kept.source, kept.bypassed || !here, kept.preset, kept.savedState);
      if (!here) {
        plugin.state = LoadState::Failed;
        plugin.reason = kept.source.name + " (" + kept.source.format + ") is not installed on this computer.";
      }
      chain->plugins.push_back(std::move(plugin));
    }
    return *chain;
  });
}

Outcome<std::vector<std::string>> AppModel::addExcludedApp(const std::string& app) {
  if (app.empty()) return fail("Give the app to exclude by its name, as inputs_and_outputs lists it.");
  if (app == kAllApps) return fail("\"All Apps\" cannot be excluded; exclude apps one by one.");
  auto& apps = state_.excludedApps;
  if (!std::binary_search(apps.begin(), apps.end(), app)) apps.insert(std::lower_bound(apps.begin(), apps.end(), app), app);
  return apps;
}

Outcome<std::vector<std::string>> AppModel::removeExcludedApp(const std::string& app) {
  auto& apps = state_.excludedApps;
  const auto found = std::lower_bound(apps.begin(), apps.end(), app);
  if (found == apps.end() || *found != app)
    return fail(quoted(app) + " is not excluded" +
                (apps.empty() ? std::string("; no app is.") : "; the excluded apps are " + joined(apps) + "."));
  apps.erase(found);
  return apps;
}

Outcome<void> AppModel::setBufferSize(std::int64_t frames) {
  if (frames != 128 && frames != 256 && frames != 512)
    return fail("The buffer size must be 128, 256 or 512 frames, not " + std::to_string(frames) + ".");
  state_.settings.bufferSize = static_cast<int>(frames);
  return {};
}

Outcome<std::string> AppModel::undo() {
  auto step = history_.undo(Snapshot::of(state_));
  if (!step) return fail("There is nothing to undo.");
  step->second.applyTo(state_);
  return step->first;
}

Outcome<std::string> AppModel::redo() {
  auto step = history_.redo(Snapshot::of(state_));
  if (!step) return fail("There is nothing to redo.");
  step->second.applyTo(state_);
  return step->first;
}

}  // namespace velt::app
