// The chains Velt runs live, from the file `Velt --chains FILE` names, until the app's own chains drive
// the engine:
//   {"chains": [{"input": "All Apps" | APP, "output": "All Outputs" | DEVICE,
//                "plugins": [{"path": BUNDLE, "uid": UID, "settings": {PARAM: TEXT, ...}}, ...]}, ...]}
// APP is a JACK client's name, DEVICE a client with physical playback ports. "uid" and "settings" may
// be left out; settings are set by the text the plug-in reads ("-24 dB"), in the order of their names.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app_state.h"  // kAllApps, kAllOutputs

namespace velt::app {

struct LivePlugin {
  std::string path;
  std::string uid;
  std::vector<std::pair<std::string, std::string>> settings;  // parameter, text
};

struct LiveChain {
  std::string input;   // kAllApps or an app's client name
  std::string output;  // kAllOutputs or a device's client name
  std::vector<LivePlugin> plugins;
  // The engine's source (and route) the chain's sound goes through: 0 for "All Apps", which the engine
  // mixes after the apps' own chains; 1 to 31 for an app's own chain, in the order of the file.
  std::uint32_t source = 0;
};

// The chains of `text`; every fault (not JSON, a member of the wrong type, an input named twice, more
// than 31 apps, chains that disagree on the output) is an error naming it.
std::expected<std::vector<LiveChain>, std::string> parse_chains(const std::string& text);
// The chains of the file at `path`.
std::expected<std::vector<LiveChain>, std::string> read_chains(const std::filesystem::path& path);

}  // namespace velt::app
