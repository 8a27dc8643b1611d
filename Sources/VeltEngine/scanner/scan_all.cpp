#include "scanner/scan_all.h"

#include "scanner/audio_unit_listing.h"
#include "scanner/plugin_folders.h"
#include "scanner/scan_worker.h"

namespace velt {

std::vector<ScannedPlugin> scan_all(const std::string& exe_path, std::stop_token stop) {
  std::vector<ScannedPlugin> records;
  const int budget = scan_wait_budget();
  const auto examine = [&](const std::vector<std::string>& folders, const std::string& extension) {
    for (const std::string& folder : folders) {
      for (const std::string& bundle : collect_bundles_recursively(folder, extension)) {
        if (stop.stop_requested()) return;
        std::vector<ScannedPlugin> found = run_scan_worker(exe_path, bundle, budget, stop);
        records.insert(records.end(), found.begin(), found.end());
      }
    }
  };
  examine(vst3_folders(), ".vst3");
  examine(clap_folders(), ".clap");

  for (const std::string& folder : audio_unit_folders()) {
    for (const std::string& bundle : collect_bundles(folder, ".component")) {
      if (stop.stop_requested()) return records;
      std::vector<ScannedPlugin> found = audio_unit_records(bundle);
      records.insert(records.end(), found.begin(), found.end());
    }
  }
  return records;
}

}  // namespace velt
