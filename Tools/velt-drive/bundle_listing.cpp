#include "bundle_listing.h"

#include "scanner/scan_worker.h"

namespace velt::drive {

std::expected<std::vector<BundleEntry>, std::string> list_bundle(const std::string& engine_path,
                                                                 const std::string& bundle_path) {
  std::vector<BundleEntry> entries;
  for (const ScannedPlugin& plugin : run_scan_worker(engine_path, bundle_path, scan_wait_budget()))
    entries.push_back({plugin.uid, plugin.name});
  if (entries.empty()) return std::unexpected("the scan worker listed no plug-in of " + bundle_path);
  return entries;
}

std::string several_plugins_text(const std::string& bundle_path, const std::vector<BundleEntry>& entries) {
  std::string text = "the bundle holds " + std::to_string(entries.size()) + " plug-ins; name one as PATH#UID:";
  for (const BundleEntry& entry : entries)
    text += "\n  " + bundle_path + "#" + entry.uid + (entry.name.empty() ? "" : "   (" + entry.name + ")");
  return text;
}

}  // namespace velt::drive
