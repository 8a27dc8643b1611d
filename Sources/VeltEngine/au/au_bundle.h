// A .component bundle as the Audio Unit adapter reads it: the Info.plist of X.component/Contents
// (through the shared bundle reader) and the executable Contents/MacOS/<CFBundleExecutable> (through
// the shared module registry), loaded when the first function is looked up by name.
#pragma once

#include <memory>
#include <string>

#include "adapter_support/shared_module.h"
#include "property_list.h"

namespace mosk::au {

class AuBundle {
 public:
  // Fails (empty) when the path is no folder. A bundle without a readable Info.plist opens with an
  // empty one.
  static std::unique_ptr<AuBundle> open(const std::string& path);

  // A member of the Info.plist's top dictionary; null when absent.
  const velt::PlistValue* info(const char* key) const { return info_.member(key); }
  // Loads the executable on first use; null when it cannot be loaded or lacks the symbol.
  void* function(const std::string& name);
  // This bundle's use of its executable (empty before a function was looked up); a component
  // registered with one of its functions keeps a use for the life of the process.
  const SharedModule& module() const { return module_; }
  std::expected<SharedModule, Error> shareModule() const;

 private:
  std::string path_;
  velt::PlistValue info_;
  SharedModule module_;
};

}  // namespace mosk::au
