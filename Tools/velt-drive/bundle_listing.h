// The plug-ins one bundle holds, as the engine's scan worker (velt-engine --scan-one PATH) lists them:
// what velt-drive shows when a bundle of several plug-ins is named without #UID.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace velt::drive {

struct BundleEntry {
  std::string uid;
  std::string name;
};

// Runs the scan worker of `engine_path` on `bundle_path` as the engine's scan runs it (the same time
// budget, output cap and records); fails when the worker lists nothing.
std::expected<std::vector<BundleEntry>, std::string> list_bundle(const std::string& engine_path,
                                                                 const std::string& bundle_path);

// "the bundle holds 3 plug-ins; name one as PATH#UID:" followed by one line per plug-in.
std::string several_plugins_text(const std::string& bundle_path, const std::vector<BundleEntry>& entries);

}  // namespace velt::drive
