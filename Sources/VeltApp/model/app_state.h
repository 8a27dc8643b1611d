// What the Velt app holds for the person: chains of plug-ins, Your Presets, chain presets, the
// excluded apps and the settings. Plain values, copied whole for the undo history and written whole to
// the data folder; no audio and no engine here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velt::app {

inline constexpr const char* kAllApps = "All Apps";
inline constexpr const char* kAllOutputs = "All Outputs";

// How far a plug-in got in the engine. Quarantined: held back after it crashed the engine.
enum class LoadState { Loaded, Loading, Failed, Quarantined };

// What loads a plug-in again: where it is installed and which of the bundle's plug-ins it is.
struct PluginSource {
  std::string name;
  std::string format;  // "CLAP", "VST3" or "AU"
  std::string path;
  std::string uid;

  // The key Your Presets are kept under: presets of one plug-in in one format.
  std::string identity() const { return format + ":" + uid; }
  bool operator==(const PluginSource&) const = default;
};

struct Plugin {
  std::int64_t id = 0;  // unique across the app, never given twice in a run
  PluginSource source;
  bool bypassed = false;
  std::string preset;      // the preset last loaded, empty for none
  std::string savedState;  // the plug-in's settings as the engine saved them, base64; empty for none
  LoadState state = LoadState::Loading;
  std::string reason;  // why it failed or is held back

  bool operator==(const Plugin&) const = default;
};

struct Chain {
  std::string id;  // stable across restarts
  std::string input = kAllApps;
  std::string output = kAllOutputs;
  bool bypassed = false;
  std::vector<Plugin> plugins;  // in the order the sound passes through them

  bool operator==(const Chain&) const = default;
};

// A plug-in of a chain preset: what loads it, its power and its settings.
struct PresetPlugin {
  PluginSource source;
  bool bypassed = false;
  std::string preset;
  std::string savedState;

  bool operator==(const PresetPlugin&) const = default;
};

struct Settings {
  int bufferSize = 256;  // 128, 256 or 512 frames
  bool openAtLogin = false;

  bool operator==(const Settings&) const = default;
};

struct AppState {
  std::vector<Chain> chains;
  // Plug-in identity (PluginSource::identity) → preset name → saved state.
  std::map<std::string, std::map<std::string, std::string>> yourPresets;
  std::map<std::string, std::vector<PresetPlugin>> chainPresets;
  std::vector<std::string> excludedApps;  // sorted, each once
  Settings settings;
  std::uint64_t nextChainNumber = 1;
  std::int64_t nextPluginId = 1;

  bool operator==(const AppState&) const = default;
};

const char* load_state_name(LoadState state);
std::optional<LoadState> load_state_from_name(const std::string& name);

}  // namespace velt::app
