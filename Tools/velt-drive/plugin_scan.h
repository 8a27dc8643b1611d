// The engine's plug-in scan from velt-drive: the installed plug-ins, and finding one by its name.
#pragma once

#include <expected>
#include <string>

#include "chain_session.h"
#include "driver.h"

namespace velt::drive {

// Asks `engine` (ready, not prepared) to scan and returns the "plugins" array of its answer. Waits as
// long as the scan takes; on a terminal, standard error shows that it is working.
std::expected<Json, std::string> scan_installed(EngineProcess& engine);

// Whether a plug-in named on the command line is a name to look up in a scan: no uid, no slash, and
// no such file or folder here.
bool names_a_scanned_plugin(const PluginRef& plugin);

// The one plug-in of the scan `plugins` whose name is `name`, as PATH#UID.
std::expected<PluginRef, std::string> plugin_named(const Json& plugins, const std::string& name);

}  // namespace velt::drive
