// One plug-in version as the engine's scan lists it ("scan-result": format, path, uid, name, vendor,
// category, discoversPresets), read from and written back to that JSON form.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace velt::agent {

using Json = nlohmann::json;

struct ScanEntry {
  std::string format;  // "clap", "vst3" or "au"
  std::string path;    // the bundle
  std::string uid;     // the plug-in inside it
  std::string name;
  std::string vendor;
  std::string category;  // the scan's kind word: "eq", "dynamics", "limiter", "reverb", "delay" or ""
  bool discoversPresets = false;

  bool operator==(const ScanEntry&) const = default;
};

// The entries of a scan's "plugins" array; an element without a string format, path or name is left out.
std::vector<ScanEntry> scan_entries_from_json(const Json& plugins);
Json scan_entries_to_json(const std::vector<ScanEntry>& entries);

// "CLAP", "VST3" or "AU" for the scan's format word; the word itself for any other.
std::string format_display_name(const std::string& format);

}  // namespace velt::agent
