#include "au/au_bundle.h"

#include <sys/stat.h>

namespace mosk::au {

namespace {

// Audio Unit executables have no module entry or exit of their own.
const ModuleEntryPoints kAuEntryPoints = {
    [](const std::string& reason) { return make_error(ExitCode::PLUGIN_LOAD_FAILED, "Cannot load the bundle's code: " + reason); },
    [](void*, const std::string&) -> std::optional<Error> { return std::nullopt; },
    [](void*) {},
};

std::string executable_path(const std::string& bundle) {
  auto name = velt::bundle_executable_name(bundle);
  if (!name || name->empty() || name->find('/') != std::string::npos) return {};
  return bundle + "/Contents/MacOS/" + *name;
}

}  // namespace

std::unique_ptr<AuBundle> AuBundle::open(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto bundle = std::make_unique<AuBundle>();
  bundle->path_ = path;
  if (auto info = velt::read_bundle_info(path)) bundle->info_ = std::move(*info);
  return bundle;
}

void* AuBundle::function(const std::string& name) {
  if (!module_) {
    const std::string file = executable_path(path_);
    if (file.empty()) return nullptr;
    auto shared = SharedModule::acquire(path_, file, kAuEntryPoints);
    if (!shared) return nullptr;
    module_ = std::move(*shared);
  }
  return module_.symbol(name.c_str());
}

std::expected<SharedModule, Error> AuBundle::shareModule() const {
  return SharedModule::acquire(path_, executable_path(path_), kAuEntryPoints);
}

}  // namespace mosk::au
