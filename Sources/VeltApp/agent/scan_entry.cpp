#include "scan_entry.h"

namespace velt::agent {
namespace {

std::string text_member(const Json& object, const char* name) {
  const auto member = object.find(name);
  return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

}  // namespace

std::vector<ScanEntry> scan_entries_from_json(const Json& plugins) {
  std::vector<ScanEntry> entries;
  if (!plugins.is_array()) return entries;
  entries.reserve(plugins.size());
  for (const Json& plugin : plugins) {
    if (!plugin.is_object()) continue;
    ScanEntry entry{text_member(plugin, "format"), text_member(plugin, "path"),   text_member(plugin, "uid"),
                    text_member(plugin, "name"),   text_member(plugin, "vendor"), text_member(plugin, "category")};
    const auto presets = plugin.find("discoversPresets");
    entry.discoversPresets = presets != plugin.end() && presets->is_boolean() && presets->get<bool>();
    if (entry.format.empty() || entry.path.empty() || entry.name.empty()) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Json scan_entries_to_json(const std::vector<ScanEntry>& entries) {
  Json plugins = Json::array();
  for (const ScanEntry& entry : entries)
    plugins.push_back({{"format", entry.format},
                       {"path", entry.path},
                       {"uid", entry.uid},
                       {"name", entry.name},
                       {"vendor", entry.vendor},
                       {"category", entry.category},
                       {"discoversPresets", entry.discoversPresets}});
  return plugins;
}

std::string format_display_name(const std::string& format) {
  if (format == "clap") return "CLAP";
  if (format == "vst3") return "VST3";
  if (format == "au") return "AU";
  return format;
}

}  // namespace velt::agent
