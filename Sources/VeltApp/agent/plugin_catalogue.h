// The installed plug-ins as an agent searches them: every plug-in once across its formats, found by
// name, maker or kind words, best match first. Built from the engine's scan; pure, no input or output.
#pragma once

#include "scan_entry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velt::agent {

// On Linux a plug-in goes in as CLAP when it has a CLAP version, else as VST3, else as an Audio Unit.
inline constexpr std::string_view kFormatPreference[] = {"clap", "vst3", "au"};
inline constexpr std::size_t kFindPluginsLimit = 40;

struct InstalledPlugin {
  std::string name;
  std::string maker;
  // The scan's kind word of the preferred version that has one, "" when none has. Formats may
  // disagree (a VST3 subcategory "Dynamics" where the CLAP features say "limiter"): a search matches
  // the kind of any version.
  std::string kind;
  std::vector<ScanEntry> versions;  // one per format, preferred first: versions.front() is what inserts
  const ScanEntry* version(std::string_view format) const;  // by "clap", "vst3" or "au"; null when absent
};

class PluginCatalogue {
 public:
  explicit PluginCatalogue(const std::vector<ScanEntry>& scan);

  const std::vector<InstalledPlugin>& plugins() const { return plugins_; }

  // The plug-ins matching every word of `search` (all when it has none), best first; at most `limit`.
  // `matched`, when given, receives how many matched before the limit.
  std::vector<const InstalledPlugin*> search(std::string_view search, std::size_t limit = kFindPluginsLimit,
                                             std::size_t* matched = nullptr) const;

  // The plug-in whose name is `name`, ignoring case; the first in name order when makers share it.
  const InstalledPlugin* named(std::string_view name) const;

  // The find_plugins result: {"plugins":[{"name","maker","kind","formats","inserts"}...]}, and "more"
  // (how many further plug-ins matched) when the list was cut at the limit.
  Json findPlugins(std::string_view search) const;

 private:
  struct Keys {
    std::string name;                     // lower case
    std::vector<std::string> nameWords;   // lower case
    std::vector<std::string> makerWords;  // lower case
    std::vector<std::string_view> kindWords;       // of the plug-in's kind
    std::vector<std::string_view> otherKindWords;  // of kinds only other versions report
  };
  std::vector<InstalledPlugin> plugins_;  // by name, ignoring case, then maker
  std::vector<Keys> keys_;                // parallel to plugins_
};

// The JSON of one plug-in as find_plugins lists it.
Json installed_plugin_json(const InstalledPlugin& plugin);

}  // namespace velt::agent
