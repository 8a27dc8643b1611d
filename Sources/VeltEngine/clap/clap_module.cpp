// Opening a CLAP module, listing its plug-ins, creating the selected one, and unloading in the fixed
// order: instance, main-loop sources, this adapter's use of the shared module (whose last user runs
// the entry's deinit and closes it). Main thread.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "adapter_support/category.h"
#include "clap/clap_impl.h"
#include "property_list.h"
#include "scanner/plugin_folders.h"
#include "text.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Error load_failed(std::string message, std::string hint = {}) {
  return make_error(ExitCode::PLUGIN_LOAD_FAILED, std::move(message), std::move(hint));
}

// The module file of a bundle directory: Contents/MacOS/ + the CFBundleExecutable its Info.plist
// names, or, without one, the bundle's name without its extension (/x/Reverb.clap/ -> the module file
// /x/Reverb.clap/Contents/MacOS/Reverb).
std::string bundle_module_file(std::string bundle) {
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  if (const auto named = velt::bundle_executable_name(bundle)) return bundle + "/Contents/MacOS/" + *named;
  const std::size_t slash = bundle.rfind('/');
  std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return bundle + "/Contents/MacOS/" + name;
}

// The tag text: each feature followed by a vertical bar.
std::string joined_features(const clap::clap_plugin_descriptor& descriptor) {
  std::string tags;
  if (!descriptor.features) return tags;
  for (const char* const* feature = descriptor.features; *feature; ++feature) {
    tags += *feature;
    tags += '|';
  }
  return tags;
}

bool listable(const clap::clap_plugin_descriptor* descriptor) { return descriptor && descriptor->id; }

std::string text_or_empty(const char* text) { return sanitize_utf8(text ? text : ""); }

const clap::clap_plugin_entry* entry_of(void* handle) {
  return static_cast<const clap::clap_plugin_entry*>(dlsym(handle, clap::entry_symbol));
}

// How a CLAP module is entered and left: clap_entry.init once for every adapter that shares it (with
// the bundle path as the first one named it), clap_entry.deinit after the last one is gone.
const ModuleEntryPoints kClapEntryPoints = {
    [](const std::string& reason) {
      return load_failed("Failed to dlopen the plugin: " + reason,
                         "The file may not be a loadable module for this architecture.");
    },
    [](void* handle, const std::string& bundle_path) -> std::optional<Error> {
      const clap::clap_plugin_entry* entry = entry_of(handle);
      if (!entry) return load_failed("Module does not export the 'clap_entry' symbol.", "The file is not a CLAP plugin.");
      if (entry->clap_version.major == 0) return load_failed("Plugin reports an incompatible CLAP ABI version.");
      if (!entry->init || !entry->init(bundle_path.c_str())) return load_failed("clap_entry.init() failed.");
      return std::nullopt;
    },
    [](void* handle) {
      const clap::clap_plugin_entry* entry = entry_of(handle);
      if (entry->deinit) entry->deinit();
    },
};

// A .clap folder without Contents is no bundle but a plain folder (Debian ships a plug-in as the folder
// ProM.clap holding the module ProM.clap): the error names the plug-ins inside, which are what to open.
Error plain_folder_error(const std::string& folder) {
  const std::string hint = "A .clap folder without Contents is a plain folder of plug-ins.";
  const std::vector<std::string> inside = velt::collect_bundles_recursively(folder, ".clap");
  if (inside.empty()) return load_failed("This folder is not a CLAP bundle and holds no CLAP plug-in.", hint);
  std::string named;
  for (const std::string& plugin : inside) named += (named.empty() ? "" : ", ") + plugin;
  return load_failed("This folder is not a CLAP bundle; open the CLAP plug-in inside it: " + named + ".", hint);
}

}  // namespace

ClapAdapter::Impl::Impl() : main_thread(pthread_self()) {
  thread_role::adopt_main();
  fill_host_record(*this);
}

ClapAdapter::Impl::~Impl() {
  thread_role::expect_main();
  // The engine stops live processing before it destroys an adapter; a plug-in is never destroyed
  // while active all the same.
  stopLive();
  unload();
}

ClapAdapter::ClapAdapter() : impl_(std::make_unique<Impl>()) {}
ClapAdapter::~ClapAdapter() = default;

std::optional<Error> ClapAdapter::Impl::openModule(const std::string& path) {
  std::string module_file = path;
  if (is_directory(path)) {
    if (!is_directory(path + "/Contents")) return plain_folder_error(path);
    module_file = bundle_module_file(path);
    if (!path_exists(module_file)) {
      return load_failed("CLAP bundle has no executable at Contents/MacOS.", "The bundle may be malformed.");
    }
  }
  auto shared = SharedModule::acquire(path, module_file, kClapEntryPoints);
  if (!shared) return std::move(shared.error());
  module = std::move(*shared);
  entry = entry_of(module.handle());

  if (entry->get_factory) {
    factory = static_cast<const clap::clap_plugin_factory*>(entry->get_factory(clap::plugin_factory_id));
  }
  if (!factory) {
    unload();
    return load_failed("Plugin exposes no clap plugin-factory.");
  }
  return std::nullopt;
}

std::optional<Error> ClapAdapter::Impl::enumerateDescriptors(std::uint32_t& count) {
  count = factory->get_plugin_count ? factory->get_plugin_count(factory) : 0;
  plugins.clear();
  for (std::uint32_t index = 0; index < count && factory->get_plugin_descriptor; ++index) {
    const clap::clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, index);
    if (!listable(descriptor)) continue;
    plugins.push_back(BundlePluginRef{sanitize_utf8(descriptor->id), text_or_empty(descriptor->name),
                                      text_or_empty(descriptor->vendor),
                                      category_from_tags(joined_features(*descriptor))});
  }
  if (plugins.empty()) {
    unload();
    return load_failed("Plugin factory advertises no plugins.");
  }
  return std::nullopt;
}

std::optional<Error> ClapAdapter::Impl::instantiateSelected(const clap::clap_plugin_descriptor* descriptor) {
  selected = descriptor;
  const clap::clap_plugin* created =
      factory->create_plugin ? factory->create_plugin(factory, &host, descriptor->id) : nullptr;
  if (!created) {
    selected = nullptr;
    unload();
    return load_failed("create_plugin() returned null.");
  }
  plugin.reset(created);
  if (!plugin->init || !plugin->init(plugin.get())) {
    unload();
    return load_failed("plugin.init() failed.");
  }

  if (auto* note_ports = extension<clap::clap_plugin_note_ports>(clap::ext_note_ports)) {
    if (note_ports->count && note_ports->count(plugin.get(), true) >= 1) {
      has_note_input = true;
      clap::clap_note_port_info info{};
      if (note_ports->get && note_ports->get(plugin.get(), 0, true, &info)) note_dialects = info.supported_dialects;
    }
  }
  return std::nullopt;
}

void ClapAdapter::Impl::unload() {
  plugin.reset();
  // Sources call into the module's code; none may outlive this adapter's use of it.
  loop_sources.removeAll();
  // The entry's deinit and dlclose follow when no other adapter uses the module.
  module.reset();
  entry = nullptr;
  factory = nullptr;
  selected = nullptr;
  has_note_input = false;
  note_dialects = 0;
}

LoadStatus ClapAdapter::load(const std::string& path, const std::string& uid) {
  thread_role::expect_main();
  LoadStatus status;
  impl_->stopLive();
  impl_->unload();
  impl_->plugins.clear();

  if (!path_exists(path)) {
    status.error = make_error(ExitCode::PLUGIN_NOT_FOUND, "Plugin path does not exist: " + path,
                              "Check the path to the .clap bundle.");
    return status;
  }
  if (auto error = impl_->openModule(path)) {
    status.error = std::move(*error);
    return status;
  }
  std::uint32_t count = 0;
  if (auto error = impl_->enumerateDescriptors(count)) {
    status.error = std::move(*error);
    return status;
  }

  const clap::clap_plugin_factory* factory = impl_->factory;
  const clap::clap_plugin_descriptor* chosen = nullptr;
  if (!uid.empty()) {
    for (std::uint32_t index = 0; index < count && !chosen; ++index) {
      const clap::clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, index);
      if (listable(descriptor) && sanitize_utf8(descriptor->id) == uid) chosen = descriptor;
    }
    if (!chosen) {
      impl_->unload();
      status.error = uid_not_found_error(uid);
      return status;
    }
  } else {
    if (impl_->plugins.size() != 1) {
      status.ok = true;
      return status;
    }
    // The one listed plug-in: the first descriptor with an id (index 0 may be a null entry).
    for (std::uint32_t index = 0; index < count && !chosen; ++index) {
      const clap::clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, index);
      if (listable(descriptor)) chosen = descriptor;
    }
  }

  if (auto error = impl_->instantiateSelected(chosen)) {
    status.error = std::move(*error);
    return status;
  }
  status.ok = true;
  return status;
}

bool ClapAdapter::isMultiPlugin() const {
  thread_role::expect_main();
  return impl_->plugins.size() >= 2;
}

std::vector<BundlePluginRef> ClapAdapter::enumerate() const {
  thread_role::expect_main();
  return impl_->plugins;
}

}  // namespace mosk
