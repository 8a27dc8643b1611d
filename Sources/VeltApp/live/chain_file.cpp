#include "chain_file.h"

#include <set>

#include <nlohmann/json.hpp>

#include "bounded_file.h"

namespace velt::app {
namespace {

using Json = nlohmann::json;
constexpr std::uint32_t kMaxAppChains = 31;

std::expected<LivePlugin, std::string> plugin_of(const Json& entry, const std::string& where) {
  if (!entry.is_object()) return std::unexpected(where + " is not an object");
  LivePlugin plugin;
  const Json path = entry.value("path", Json());
  if (!path.is_string() || path.get<std::string>().empty()) return std::unexpected(where + " has no \"path\"");
  plugin.path = path.get<std::string>();
  const Json uid = entry.value("uid", Json(""));
  if (!uid.is_string()) return std::unexpected(where + ": \"uid\" is not a string");
  plugin.uid = uid.get<std::string>();
  const Json settings = entry.value("settings", Json::object());
  if (!settings.is_object()) return std::unexpected(where + ": \"settings\" is not an object");
  for (const auto& [param, text] : settings.items()) {
    if (!text.is_string()) return std::unexpected(where + ": the setting of \"" + param + "\" is not a string");
    plugin.settings.emplace_back(param, text.get<std::string>());
  }
  return plugin;
}

}  // namespace

std::expected<std::vector<LiveChain>, std::string> parse_chains(const std::string& text) {
  const Json file = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!file.is_object() || !file.contains("chains") || !file["chains"].is_array())
    return std::unexpected(std::string("not an object with a \"chains\" array"));
  std::vector<LiveChain> chains;
  std::set<std::string> inputs;
  std::uint32_t next_source = 1;
  for (std::size_t i = 0; i < file["chains"].size(); ++i) {
    const Json& entry = file["chains"][i];
    const std::string where = "chain " + std::to_string(i + 1);
    if (!entry.is_object()) return std::unexpected(where + " is not an object");
    LiveChain chain;
    const Json input = entry.value("input", Json()), output = entry.value("output", Json(kAllOutputs));
    if (!input.is_string() || input.get<std::string>().empty()) return std::unexpected(where + " has no \"input\"");
    if (!output.is_string() || output.get<std::string>().empty()) return std::unexpected(where + ": \"output\" is not a name");
    chain.input = input.get<std::string>();
    chain.output = output.get<std::string>();
    if (!inputs.insert(chain.input).second) return std::unexpected(where + " takes \"" + chain.input + "\" a second time");
    if (!chains.empty() && chains.front().output != chain.output)
      return std::unexpected(where + " plays to \"" + chain.output + "\" but chain 1 to \"" + chains.front().output +
                             "\": every chain plays to the one output");
    if (chain.input != kAllApps) {
      if (next_source > kMaxAppChains) return std::unexpected(where + ": at most 31 apps have chains of their own");
      chain.source = next_source++;
    }
    const Json plugins = entry.value("plugins", Json::array());
    if (!plugins.is_array()) return std::unexpected(where + ": \"plugins\" is not an array");
    for (std::size_t p = 0; p < plugins.size(); ++p) {
      auto plugin = plugin_of(plugins[p], where + ", plug-in " + std::to_string(p + 1));
      if (!plugin) return std::unexpected(plugin.error());
      chain.plugins.push_back(std::move(*plugin));
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

std::expected<std::vector<LiveChain>, std::string> read_chains(const std::filesystem::path& path) {
  auto text = read_bounded_file(path.string());
  if (!text) return std::unexpected(path.string() + ": " + text.error());
  auto chains = parse_chains(*text);
  if (!chains) return std::unexpected(path.string() + ": " + chains.error());
  return chains;
}

}  // namespace velt::app
