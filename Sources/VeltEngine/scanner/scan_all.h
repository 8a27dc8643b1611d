// The plug-in scan: every installed VST3 bundle, then every CLAP bundle, each examined in a worker
// process, then every Audio Unit, listed from its Info.plist in this process.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "scanner/scanned_plugin.h"

namespace velt {

// The records of every installed plug-in in scan order. Blocking (seconds per bundle at worst), so it
// runs off the main thread; it touches nothing but its arguments. Workers run one after another from
// `exe_path`. A stop request ends the scan early: the worker running then is killed and the records
// found so far are returned.
std::vector<ScannedPlugin> scan_all(const std::string& exe_path, std::stop_token stop = {});

}  // namespace velt
