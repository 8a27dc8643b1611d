// One loaded plug-in module per file, shared by every adapter that uses it. A format's entry runs
// when the first adapter acquires the module and its exit, followed by dlclose, after the last one
// released it; a second slot of the same plug-in never enters the module again, and removing one
// slot never pulls the module from under another. Main thread (or the scan worker's only thread).
//
// A module is known by the loader's handle and the format that uses it: dlopen hands out the same
// handle for every path that names the same file (a link, trailing slashes, the bundle's executable
// named directly), so one file is one module per format however the adapters reached it. A file that
// serves two formats (one binary exporting both the CLAP entry and the VST3 factory, reached as a
// .clap and inside a .vst3 bundle) is entered and left by each format through its own entry points.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "error.h"

namespace mosk {

// What one format does when its module is first opened and finally closed. Each adapter keeps one
// static instance of this record for its format.
struct ModuleEntryPoints {
  // The error for a module file the loader refused; `reason` is the loader's text ("unknown" when
  // it gave none).
  Error (*not_loadable)(const std::string& reason);
  // Runs the module's entry (CLAP's clap_entry.init, VST3's ModuleEntry) with the bundle path as
  // the first adapter named it. An error refuses the module: it is closed again without exit.
  std::optional<Error> (*enter)(void* handle, const std::string& bundle_path);
  // Runs the module's exit (clap_entry.deinit, ModuleExit) just before the module is closed.
  void (*exit)(void* handle);
};

// One adapter's use of a loaded module; move-only. Releasing the last use of a module runs the
// format's exit and closes the module.
class SharedModule {
 public:
  // Opens `module_file` (or finds it already open) and counts one more user. The first user runs
  // the format's entry, handing it `bundle_path`.
  static std::expected<SharedModule, Error> acquire(const std::string& bundle_path,
                                                    const std::string& module_file,
                                                    const ModuleEntryPoints& format);

  SharedModule() = default;
  SharedModule(SharedModule&& other) noexcept;
  SharedModule& operator=(SharedModule&& other) noexcept;
  SharedModule(const SharedModule&) = delete;
  SharedModule& operator=(const SharedModule&) = delete;
  ~SharedModule();

  // Gives up this use now (as destruction does); nothing when there is none.
  void reset();

  explicit operator bool() const { return module_ != nullptr; }
  // The dlopen handle; null without a module.
  void* handle() const;
  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;

  // The registry's record of one loaded module (shared_module.cpp).
  struct Loaded;

 private:
  explicit SharedModule(Loaded* module) : module_(module) {}
  Loaded* module_ = nullptr;
};

}  // namespace mosk
