// The engine's plug-in scan from velt-drive: the installed plug-ins, and finding one by its name.
#pragma once

#include <expected>
#include <string>

#include "chain_session.h"

namespace velt::drive {

// The installed plug-ins, for finding one: the scan kept from an earlier run while the plug-in folders
// are as they were when it was made (kept_scan_file), otherwise a new scan by `engine` (ready, not
// prepared), which is then kept. A new scan waits as long as it takes; on a terminal, standard error
// shows that it is working.
std::expected<Json, std::string> scan_installed(EngineProcess& engine);
// Always a new scan by `engine`, the "plugins" array of its answer; it is kept for the next lookups.
std::expected<Json, std::string> rescan_installed(EngineProcess& engine);

// Where the scan is kept: $XDG_CACHE_HOME/velt-drive/plugins.json, else $HOME/.cache/velt-drive/...;
// empty without either.
std::string kept_scan_file();

// Whether a plug-in named on the command line is a name to look up in a scan: no uid, no slash, and
// no such file or folder here.
bool names_a_scanned_plugin(const PluginRef& plugin);

// The one plug-in of the scan `plugins` whose name is `name`, as PATH#UID.
std::expected<PluginRef, std::string> plugin_named(const Json& plugins, const std::string& name);

}  // namespace velt::drive
