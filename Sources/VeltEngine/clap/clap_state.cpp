// Saving and restoring the plug-in's complete state through "clap.state". Main thread.
#include "clap/clap_impl.h"

namespace mosk {

std::expected<OpaqueState, Error> ClapAdapter::capture_state() {
  return std::unexpected(make_error(ExitCode::PLUGIN_STATE_FAILED, "Plugin does not expose the CLAP state extension.",
                                    "This plugin cannot produce a reusable .moskstate snapshot."));
}

std::optional<Error> ClapAdapter::restore_state(const OpaqueState&) {
  return make_error(ExitCode::PLUGIN_STATE_FAILED, "Plugin does not expose the CLAP state extension.");
}

}  // namespace mosk
