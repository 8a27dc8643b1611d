#include "chain_session.h"

#include <algorithm>
#include <filesystem>

#include "bundle_listing.h"
#include "interruption.h"
#include "plugin_scan.h"

namespace velt::drive {
namespace {

const std::string kNotStereo = "plugin is not 2-in/2-out";

}  // namespace

PluginRef parse_plugin_ref(const std::string& text) {
  std::error_code error;
  if (std::filesystem::exists(text, error)) return {text, ""};
  auto hash = text.rfind('#');
  if (hash == std::string::npos || text.find('/', hash) != std::string::npos) return {text, ""};
  return {text.substr(0, hash), text.substr(hash + 1)};
}

std::expected<ChainSession, std::string> ChainSession::open(const SessionConfig& config) {
  auto started = client::EngineChain::start(config.engine_path, [] { return interruption() != 0; });
  if (!started) return std::unexpected(started.error());
  ChainSession session(std::move(*started));
  // Plug-ins named by their scanned name become PATH#UID through a scan of this engine.
  std::vector<PluginRef> plugins = config.plugins;
  if (std::ranges::any_of(plugins, names_a_scanned_plugin)) {
    auto scanned = scan_installed(session.engine());
    if (!scanned) return std::unexpected("scan: " + scanned.error());
    for (PluginRef& plugin : plugins) {
      if (!names_a_scanned_plugin(plugin)) continue;
      auto found = plugin_named(*scanned, plugin.path);
      if (!found) return std::unexpected(found.error());
      plugin = *found;
    }
  }
  if (config.prepare && !config.audio_optional) {
    if (auto prepared = session.prepare(config.rate, config.period); !prepared)
      return std::unexpected(prepared.error());
  }
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    if (auto added = session.add_named_slot(static_cast<int>(i) + 1, plugins[i]); !added)
      return std::unexpected(added.error());
  }
  if (config.prepare && config.audio_optional) {
    if (auto prepared = session.prepare_if_stereo(config); !prepared) return std::unexpected(prepared.error());
  }
  return session;
}

std::expected<void, std::string> ChainSession::prepare_if_stereo(const SessionConfig& config) {
  auto prepared = prepare(config.rate, config.period);
  if (!prepared) return std::unexpected(prepared.error());
  const Json failures = prepared->value("failures", Json::array());
  if (failures.empty()) return {};
  for (const Json& failure : failures) {
    const std::string message = failure.value("message", "");
    if (!message.starts_with(kNotStereo))
      return std::unexpected("plug-in " + std::to_string(failure.value("slot", 0)) + ": " + message);
  }
  return unprepare();
}

std::expected<void, std::string> ChainSession::add_named_slot(int id, const PluginRef& plugin) {
  auto added = add_slot(id, plugin, 0, nullptr, "velt-drive");
  if (added) return {};
  const std::string what = "plug-in " + std::to_string(id) + " (" + plugin.path + "): ";
  if (plugin.uid.empty() && added.error() == client::kNoPluginInstance) {
    auto entries = list_bundle(engine_path(), plugin.path);
    if (!entries || entries->size() < 2)
      return std::unexpected(what + "the bundle holds several plug-ins; name one as PATH#UID (velt-drive scan lists them)");
    return std::unexpected(what + several_plugins_text(plugin.path, *entries));
  }
  return std::unexpected(what + added.error());
}

}  // namespace velt::drive
