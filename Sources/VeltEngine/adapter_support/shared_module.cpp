// The registry of loaded modules: the loader's handle to the module, the format that entered it and
// its count of users. Each record holds one reference of the loader's.
#include "adapter_support/shared_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "platform/thread_role.h"

namespace mosk {

struct SharedModule::Loaded {
  void* handle = nullptr;
  const ModuleEntryPoints* format = nullptr;
  int users = 0;
};

namespace {

// One file entered by one format.
using ModuleKey = std::pair<void*, const ModuleEntryPoints*>;

// Every module some adapter uses, by handle and format.
std::map<ModuleKey, std::unique_ptr<SharedModule::Loaded>>& loaded_modules() {
  static std::map<ModuleKey, std::unique_ptr<SharedModule::Loaded>> modules;
  return modules;
}

}  // namespace

std::expected<SharedModule, Error> SharedModule::acquire(const std::string& bundle_path,
                                                         const std::string& module_file,
                                                         const ModuleEntryPoints& format) {
  thread_role::expect_main();
  // In place of a module file, a FIFO would block the loader and a device feed it without end: only a
  // regular file is opened. (A missing file is left to the loader, whose text names the problem.)
  std::error_code error;
  if (std::filesystem::exists(module_file, error) && !std::filesystem::is_regular_file(module_file, error)) {
    return std::unexpected(format.not_loadable("not a regular file: " + module_file));
  }
  dlerror();
  void* handle = dlopen(module_file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return std::unexpected(format.not_loadable(reason ? reason : "unknown"));
  }
  auto& modules = loaded_modules();
  if (auto found = modules.find(ModuleKey{handle, &format}); found != modules.end()) {
    // Already open for another adapter of this format: the loader counted this open once more; the
    // record keeps one.
    dlclose(handle);
    found->second->users += 1;
    return SharedModule(found->second.get());
  }
  if (auto refused = format.enter(handle, bundle_path)) {
    dlclose(handle);
    return std::unexpected(std::move(*refused));
  }
  auto module = std::make_unique<Loaded>(Loaded{handle, &format, 1});
  Loaded* raw = module.get();
  modules.emplace(ModuleKey{handle, &format}, std::move(module));
  return SharedModule(raw);
}

SharedModule::SharedModule(SharedModule&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}

SharedModule& SharedModule::operator=(SharedModule&& other) noexcept {
  if (this != &other) {
    reset();
    module_ = std::exchange(other.module_, nullptr);
  }
  return *this;
}

SharedModule::~SharedModule() { reset(); }

void SharedModule::reset() {
  Loaded* module = std::exchange(module_, nullptr);
  if (!module) return;
  thread_role::expect_main();
  if (--module->users > 0) return;
  void* handle = module->handle;
  const ModuleEntryPoints* format = module->format;
  format->exit(handle);
  loaded_modules().erase(ModuleKey{handle, format});
  dlclose(handle);
}

void* SharedModule::handle() const { return module_ ? module_->handle : nullptr; }

void* SharedModule::symbol(const char* name) const { return module_ ? dlsym(module_->handle, name) : nullptr; }

}  // namespace mosk
