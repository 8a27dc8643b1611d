// velt-drive's chain: the engine and its slots set up through the shared EngineChain, with what only the
// command line needs on top: plug-ins named by their scanned name, a bundle of several plug-ins named
// without a uid answered with its listing, SIGINT/SIGTERM ending any wait, and audio that may be left
// out for the commands that process only to let settings land. Every subcommand that talks to plug-ins
// goes through this.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "engine_chain.h"
#include "engine_client.h"

namespace velt::drive {

using client::EngineProcess;
using client::Json;
using client::Millis;
using client::PluginIdentity;
using client::PluginRef;
using client::SharedBlock;
using client::SlotInfo;
using client::default_engine_path;

// A plug-in named on the command line as PATH or PATH#UID. A path that exists is taken whole, even
// when it holds a '#'.
PluginRef parse_plugin_ref(const std::string& text);

struct SessionConfig {
  std::string engine_path;
  std::uint32_t rate = 48000;
  std::uint32_t period = 128;
  std::vector<PluginRef> plugins;
  bool prepare = true;  // false: slots only, no shared block and no audio thread
  // true: the slots are added first and prepared after; when the engine cannot process one of them
  // (a plug-in that is not stereo in and out) the session goes on without audio instead of failing.
  // For the commands that process audio only to let settings land.
  bool audio_optional = false;
};

class ChainSession : public client::EngineChain {
 public:
  static std::expected<ChainSession, std::string> open(const SessionConfig& config);

 private:
  explicit ChainSession(client::EngineChain chain) : client::EngineChain(std::move(chain)) {}
  // Prepares a chain already added; unprepares again when a plug-in cannot process stereo audio.
  std::expected<void, std::string> prepare_if_stereo(const SessionConfig& config);
  // add-slot on route 0, a bundle of several plug-ins named without a uid answered with its listing.
  std::expected<void, std::string> add_named_slot(int id, const PluginRef& plugin);
};

}  // namespace velt::drive
