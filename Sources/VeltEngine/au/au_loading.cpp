// Opening a .component bundle, registering its components with the system once per process and
// instantiating the chosen one.
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "au/au_component_codes.h"
#include "au/au_impl.h"
#include "platform/thread_role.h"
#include "text.h"

namespace mosk {

namespace {

using au::ComponentEntry;

// Components registered in this process, by bundle path + "|" + uid: the registry's handle (null
// until registration succeeded) and a use of the bundle's executable, which must stay loaded while
// the registry holds its factory. Entries are never removed: a component stays registered after its
// adapter is gone.
struct Registration {
  AudioComponent component = nullptr;
  SharedModule module;
};
std::mutex registered_lock;
std::map<std::string, Registration>& registered() {
  static auto* table = new std::map<std::string, Registration>;  // lives as long as the process
  return *table;
}

std::string dict_string(const velt::PlistValue& dict, const char* key) {
  const velt::PlistValue* value = dict.member(key);
  const std::string* text = value ? value->as<std::string>() : nullptr;
  return text ? sanitize_utf8(*text) : std::string();
}

// The low 32 bits of the number's 64-bit integer value; 0 when absent or not a number.
std::int32_t dict_version(const velt::PlistValue& dict) {
  const velt::PlistValue* value = dict.member("version");
  if (value == nullptr) return 0;
  std::uint64_t bits = 0;
  if (const auto* integer = value->as<velt::PlistValue::Integer>()) bits = integer->bits;
  else if (const double* real = value->as<double>()) bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(*real));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

Error load_error(std::string message, std::string hint = {}) {
  return make_error(ExitCode::PLUGIN_LOAD_FAILED, std::move(message), std::move(hint));
}

}  // namespace

AuAdapter::AuAdapter() : impl_(std::make_unique<Impl>()) { thread_role::adopt_main(); }

AuAdapter::~AuAdapter() {
  thread_role::expect_main();
  editor_detach();
  live_stop();  // the engine stops first; this keeps a forgotten stop from leaving a listener behind
}

void AuAdapter::Impl::unload() {
  if (instance != nullptr) AudioComponentInstanceDispose(instance);
  instance = nullptr;
  bundle.reset();
  entries.clear();
  refs.clear();
  selected = -1;
}

namespace {

std::optional<Error> openBundleEntries(AuAdapter::Impl& impl, const std::string& path) {
  impl.bundle = au::AuBundle::open(path);
  if (!impl.bundle)
    return load_error("Failed to open the path as a bundle: " + path, "The file may not be a macOS .component bundle.");
  const velt::PlistValue* value = impl.bundle->info("AudioComponents");
  const velt::PlistValue::Array* list = value ? value->as<velt::PlistValue::Array>() : nullptr;
  if (list == nullptr) {
    impl.unload();
    return load_error("Bundle Info.plist has no AudioComponents array.",
                      "Only AUv2 .component bundles are supported (AUv3 .appex is out of scope).");
  }
  for (const velt::PlistValue& item : *list) {
    const auto codes = au::component_codes(item);
    if (!codes) continue;
    ComponentEntry e;
    e.factory_function = dict_string(item, "factoryFunction");
    if (e.factory_function.empty()) continue;
    e.name = dict_string(item, "name");
    e.version = dict_version(item);
    e.type = codes->type;
    e.subtype = codes->subtype;
    e.manufacturer = codes->manufacturer;
    e.uid = codes->uid;
    BundlePluginRef ref;
    ref.uid = e.uid;
    au::split_vendor_name(e.name, ref.vendor, ref.name);
    impl.entries.push_back(std::move(e));
    impl.refs.push_back(std::move(ref));
  }
  if (impl.entries.empty()) {
    impl.unload();
    return load_error("Bundle advertises no usable AudioComponents entries.");
  }
  return std::nullopt;
}

std::optional<Error> instantiateEntry(AuAdapter::Impl& impl, int index, const std::string& path) {
  const ComponentEntry entry = impl.entries[index];
  auto factory = reinterpret_cast<AudioComponentFactoryFunction>(impl.bundle->function(entry.factory_function));
  if (factory == nullptr) {
    impl.unload();
    return load_error("Bundle does not export the factory function '" + entry.factory_function +
                          "' named in its AudioComponents entry.",
                      "The bundle may be malformed or built for another architecture.");
  }
  const AudioComponentDescription desc{entry.type, entry.subtype, entry.manufacturer, 0, 0};
  AudioComponent component = nullptr;
  {
    std::lock_guard lock(registered_lock);
    Registration& r = registered()[path + "|" + entry.uid];
    if (r.component == nullptr) {
      au::OwnedPlist name(plist_new_string(entry.name.c_str()));
      auto module = impl.bundle->shareModule();
      if (module) {
        r.component = AudioComponentRegister(&desc, static_cast<plist_t>(name.get()),
                                             static_cast<UInt32>(entry.version), factory);
        if (r.component != nullptr) r.module = std::move(*module);
      }
    }
    component = r.component;
  }
  if (component == nullptr) {
    impl.unload();
    return load_error("AudioComponentRegister failed for '" + entry.uid + "'.");
  }
  AudioUnit unit = nullptr;
  OSStatus status = AudioComponentInstanceNew(component, &unit);
  if (status != noErr || unit == nullptr) {
    if (unit != nullptr) AudioComponentInstanceDispose(unit);
    impl.instance = nullptr;
    impl.unload();
    return load_error("AudioComponentInstanceNew failed (OSStatus " + std::to_string(status) + ") for '" + entry.uid + "'.");
  }
  impl.instance = unit;
  impl.selected = index;
  return std::nullopt;
}

}  // namespace

LoadStatus AuAdapter::load(const std::string& path, const std::string& uid) {
  thread_role::expect_main();
  LoadStatus result;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    result.error = make_error(ExitCode::PLUGIN_NOT_FOUND, "Plugin path does not exist: " + path,
                              "Check the path to the .component bundle.");
    return result;
  }
  if (auto error = openBundleEntries(*impl_, path)) {
    result.error = std::move(*error);
    return result;
  }
  int index = -1;
  if (!uid.empty()) {
    for (size_t i = 0; i < impl_->entries.size(); ++i)
      if (impl_->entries[i].uid == uid) {
        index = static_cast<int>(i);
        break;
      }
    if (index < 0) {
      impl_->unload();
      result.error = uid_not_found_error(uid);
      return result;
    }
  } else if (impl_->entries.size() == 1) {
    index = 0;
  }
  if (index >= 0) {
    if (auto error = instantiateEntry(*impl_, index, path)) {
      result.error = std::move(*error);
      return result;
    }
  }
  result.ok = true;
  return result;
}

}  // namespace mosk
