// A .component bundle as the Audio Unit adapter reads it: the Info.plist (XML or binary) of
// X.component/Contents, and the executable Contents/MacOS/<CFBundleExecutable>, loaded when the
// first function is looked up by name. A loaded executable stays mapped for the life of the process:
// the component registry keeps its factory functions.
#pragma once

#include <plist/plist.h>

#include <expected>
#include <memory>
#include <string>

namespace mosk::au {

class AuBundle {
 public:
  // Fails (empty) when the path is no folder.
  static std::unique_ptr<AuBundle> open(const std::string& path);
  ~AuBundle();
  AuBundle(const AuBundle&) = delete;
  AuBundle& operator=(const AuBundle&) = delete;

  // A value of the Info.plist's top dictionary; null when absent or when there is no Info.plist.
  plist_t info(const char* key) const;
  // Loads the executable on first use; null when it cannot be loaded or lacks the symbol.
  void* function(const std::string& name);

 private:
  AuBundle() = default;
  std::string path_;
  plist_t info_ = nullptr;
  void* module_ = nullptr;
};

// The UTF-8 text of a string node, repaired; empty for null or any other node.
std::string plist_text(plist_t node);

// Frees a libplist value a unit handed over.
struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using OwnedPlist = std::unique_ptr<void, PlistFree>;

}  // namespace mosk::au
