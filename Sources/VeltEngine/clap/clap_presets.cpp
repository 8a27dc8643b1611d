// Presets: discovery through the module's preset-discovery factory, loading through the plug-in's
// preset-load extension. Main thread.
#include "clap/clap_impl.h"

namespace mosk {

std::vector<PresetEntry> ClapAdapter::presets() { return {}; }

bool ClapAdapter::discovers_presets() const { return false; }

std::optional<Error> ClapAdapter::load_preset(const std::string&) {
  return make_error(ExitCode::PLUGIN_STATE_FAILED, "Unknown preset.");
}

}  // namespace mosk
