// One installed plug-in as the scan found it: what "scan-result" lists and "add-slot" takes back.
#pragma once

#include <string>

namespace velt {

struct ScannedPlugin {
  std::string format;  // "vst3", "clap" or "au"
  std::string path;    // the bundle path as found on disk
  std::string uid;     // the plug-in's uid inside its bundle
  std::string name;
  std::string vendor;
  std::string category;  // the adapter's kind word; empty for Audio Units
  bool discoversPresets = false;

  bool operator==(const ScannedPlugin&) const = default;
};

}  // namespace velt
