// Opening a VST3 module, listing its audio-effect classes, instantiating one, and releasing it all in
// the fixed order; the module itself is shared by every adapter of the same file. Main thread (or the scan worker's only thread); the module's entry points and its
// factory are called only from there.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include <pluginterfaces/base/ibstream.h>

#include "text.h"
#include "vst3/host_objects/memory_stream.h"
#include "vst3/vst3_impl.h"
#include "vst3/vst3_text.h"
#include "platform/thread_role.h"

namespace mosk {

using namespace Steinberg;

namespace vst3host {

bool hex_equal_ci(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace vst3host

namespace {

using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = IPluginFactory* (*)();

// The processing set-up a processor gets when it is made, until a live session sets its own.
constexpr int32 kFirstSetupMaxBlock = 4096;
constexpr double kFirstSetupRate = 48000.0;

Error load_failed(std::string message, std::string hint = {}) {
  return make_error(ExitCode::PLUGIN_LOAD_FAILED, std::move(message), std::move(hint));
}

// How a VST3 module is entered and left: ModuleEntry once for every adapter that shares it,
// ModuleExit (when the module has one) after the last one is gone.
const ModuleEntryPoints kVst3EntryPoints = {
    [](const std::string& reason) {
      return load_failed("Failed to load the bundle executable: " + reason,
                         "The file may not be a loadable module for this architecture.");
    },
    [](void* handle, const std::string&) -> std::optional<Error> {
      const auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(handle, "ModuleEntry"));
      if (entry == nullptr || dlsym(handle, "GetPluginFactory") == nullptr) {
        return load_failed("Bundle does not export the VST3 entry points (ModuleEntry / GetPluginFactory).",
                           "The bundle is not a VST3 plugin.");
      }
      if (!entry(handle)) return load_failed("ModuleEntry() returned false.");
      return std::nullopt;
    },
    [](void* handle) {
      if (const auto exit = reinterpret_cast<ModuleExitFunction>(dlsym(handle, "ModuleExit"))) exit();
    },
};

// The shared object inside a bundle directory: Contents/x86_64-linux/<bundle name without .vst3>.so.
// A path that is not a directory is the shared object itself.
std::string module_file(const std::string& path, bool is_directory) {
  if (!is_directory) return path;
  std::filesystem::path bundle(path);
  while (!bundle.empty() && !bundle.has_filename()) bundle = bundle.parent_path();
  return (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
}

std::string uid_of(const TUID cid) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string uid;
  uid.reserve(32);
  for (int i = 0; i < 16; ++i) {
    const auto byte = static_cast<unsigned char>(cid[i]);
    uid.push_back(kDigits[byte >> 4]);
    uid.push_back(kDigits[byte & 0x0F]);
  }
  return uid;
}

// A fixed-size char field of an SDK record, up to its first 0.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  return sanitize_utf8(std::string(field, strnlen(field, N)));
}

// Asks obj for the interface iid; an answer other than kResultOk with a non-null pointer is none.
template <class I>
IPtr<I> query(FUnknown* obj, const TUID iid) {
  if (obj == nullptr) return nullptr;
  void* answer = nullptr;
  if (obj->queryInterface(iid, &answer) != kResultOk || answer == nullptr) return nullptr;
  return owned(static_cast<I*>(answer));
}

// One class of the factory as its richest class info tells it; vendor, version and subcategories are
// empty when that record has none.
struct ClassRecord {
  TUID cid = {};
  std::string category;
  std::string name;
  std::string vendor;
  std::string version;
  std::string subcategories;
};

template <std::size_t N>
std::string field_text(const char16 (&field)[N]) {
  return vst3host::utf16_to_utf8(field, N);
}

// The fields that IPluginFactory2's and IPluginFactory3's records share.
template <class Info>
ClassRecord full_record(const Info& info) {
  ClassRecord record;
  std::memcpy(record.cid, info.cid, sizeof(TUID));
  record.category = field_text(info.category);
  record.name = field_text(info.name);
  record.vendor = field_text(info.vendor);
  record.version = field_text(info.version);
  record.subcategories = field_text(info.subCategories);
  return record;
}

// The class at index from IPluginFactory3's Unicode record, else IPluginFactory2's record, else the
// plain one: some factories fill in only the richest. Nothing when none of them answers.
std::optional<ClassRecord> class_record(const Vst3Adapter::Impl& impl, int32 index) {
  if (PClassInfoW info{}; impl.factory3 && impl.factory3->getClassInfoUnicode(index, &info) == kResultOk) {
    return full_record(info);
  }
  if (PClassInfo2 info{}; impl.factory2 && impl.factory2->getClassInfo2(index, &info) == kResultOk) {
    return full_record(info);
  }
  PClassInfo info{};
  if (impl.factory->getClassInfo(index, &info) != kResultOk) return std::nullopt;
  ClassRecord record;
  std::memcpy(record.cid, info.cid, sizeof(TUID));
  record.category = field_text(info.category);
  record.name = field_text(info.name);
  return record;
}

}  // namespace

Vst3Adapter::Impl::~Impl() { unload(); }

std::optional<Error> Vst3Adapter::Impl::openBundle(const std::string& path) {
  struct stat status {};
  const bool is_directory = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  const std::string file = module_file(path, is_directory);
  if (is_directory && ::stat(file.c_str(), &status) != 0) {
    return load_failed("Path is not a loadable Linux bundle: " + path,
                       "A Linux .vst3 plugin is a bundle directory with Contents/x86_64-linux/<name>.so.");
  }
  auto shared = SharedModule::acquire(path, file, kVst3EntryPoints);
  if (!shared) return std::move(shared.error());
  module = std::move(*shared);

  const auto get_factory = reinterpret_cast<GetFactoryFunction>(module.symbol("GetPluginFactory"));
  IPluginFactory* made = get_factory();
  if (made == nullptr) {
    unload();
    return load_failed("GetPluginFactory() returned null.");
  }
  factory = owned(made);
  factory->getFactoryInfo(&factory_info);
  factory2 = query<IPluginFactory2>(factory, IPluginFactory2_iid);
  factory3 = query<IPluginFactory3>(factory, IPluginFactory3_iid);
  return std::nullopt;
}

std::optional<Error> Vst3Adapter::Impl::enumerateClasses() {
  const int32 count = factory->countClasses();
  for (int32 i = 0; i < count; ++i) {
    std::optional<ClassRecord> record = class_record(*this, i);
    if (!record || record->category != kVstAudioEffectClass) continue;
    vst3host::EffectClass effect;
    std::memcpy(effect.cid, record->cid, sizeof(TUID));
    effect.uid = uid_of(record->cid);
    effect.name = std::move(record->name);
    effect.vendor = record->vendor.empty() ? field_text(factory_info.vendor) : std::move(record->vendor);
    effect.version = std::move(record->version);
    effect.subcategories = std::move(record->subcategories);
    classes.push_back(std::move(effect));
  }
  if (classes.empty()) {
    unload();
    return load_failed("The factory advertises no audio-effect class.", "The module may be a service-only VST3 bundle.");
  }
  return std::nullopt;
}

std::optional<Error> Vst3Adapter::Impl::instantiateSelected(std::int32_t index) {
  void* made = nullptr;
  if (factory->createInstance(classes[index].cid, Vst::IComponent_iid, &made) != kResultOk || made == nullptr) {
    unload();
    return load_failed("createInstance() failed for the component class.");
  }
  component = owned(static_cast<Vst::IComponent*>(made));
  selected = index;

  host_app = owned(new vst3host::HostApplication());
  if (component->initialize(host_app) != kResultOk) {
    unload();
    return load_failed("IComponent::initialize() failed.");
  }
  component_initialized = true;

  // The processor is set up as soon as it exists, before anything hands it a state: some plug-ins read
  // their state against the sample rate and divide by it. live_prepare sets it up again for real.
  processor = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid);
  if (processor) {
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kFirstSetupMaxBlock, kFirstSetupRate};
    processor->setupProcessing(setup);
  }

  // The controller: a separate class named by the component, else the component itself.
  TUID controller_cid = {};
  if (component->getControllerClassId(controller_cid) == kResultOk) {
    void* made_controller = nullptr;
    if (factory->createInstance(controller_cid, Vst::IEditController_iid, &made_controller) == kResultOk &&
        made_controller != nullptr) {
      IPtr<Vst::IEditController> separate = owned(static_cast<Vst::IEditController*>(made_controller));
      if (separate->initialize(host_app) == kResultOk) {
        controller = separate;
        controller_separate = true;
        controller_initialized = true;
      }
    }
  }
  if (!controller) controller = query<Vst::IEditController>(component, Vst::IEditController_iid);

  if (controller) {
    handler = owned(new LiveComponentHandler(&edit_ring));
    controller->setComponentHandler(handler);
  }

  if (controller_separate) {
    IPtr<Vst::IConnectionPoint> from_component = query<Vst::IConnectionPoint>(component, Vst::IConnectionPoint_iid);
    IPtr<Vst::IConnectionPoint> from_controller =
        query<Vst::IConnectionPoint>(controller, Vst::IConnectionPoint_iid);
    if (from_component && from_controller) {
      component_cp = from_component;
      controller_cp = from_controller;
      component_cp->connect(controller_cp);
      controller_cp->connect(component_cp);
    }

    auto stream = owned(new vst3host::MemoryStream());
    if (component->getState(stream) == kResultOk && !stream->data().empty()) {
      stream->seek(0, IBStream::kIBSeekSet, nullptr);
      controller->setComponentState(stream);
    }
  }

  return std::nullopt;
}

void Vst3Adapter::Impl::unload() {
  live_changes = nullptr;
  live_events = nullptr;
  if (component_cp) {
    if (controller_cp) {
      component_cp->disconnect(controller_cp);
      controller_cp->disconnect(component_cp);
    }
    component_cp = nullptr;
  }
  controller_cp = nullptr;
  if (controller && controller_separate && controller_initialized) controller->terminate();
  controller_initialized = false;
  if (component && component_initialized) component->terminate();
  component_initialized = false;
  processor = nullptr;
  controller = nullptr;
  handler = nullptr;
  controller_separate = false;
  component = nullptr;
  factory3 = nullptr;
  factory2 = nullptr;
  factory = nullptr;
  host_app = nullptr;
  selected = -1;
  classes.clear();
  // ModuleExit and dlclose follow when no other adapter uses the module.
  module.reset();
}

void Vst3Adapter::Impl::countBuses(Vst::BusDirection direction, std::uint32_t& buses, std::uint32_t& channels) const {
  buses = 0;
  channels = 0;
  if (!component) return;
  const int32 count = component->getBusCount(Vst::kAudio, direction);
  for (int32 i = 0; i < count; ++i) {
    Vst::BusInfo info{};
    if (component->getBusInfo(Vst::kAudio, direction, i, info) != kResultOk) continue;
    buses += 1;
    channels += static_cast<std::uint32_t>(info.channelCount);
  }
}

const vst3host::EffectClass* Vst3Adapter::Impl::selectedClass() const {
  if (selected < 0 || static_cast<std::size_t>(selected) >= classes.size()) return nullptr;
  return &classes[static_cast<std::size_t>(selected)];
}

LoadStatus Vst3Adapter::load(const std::string& path, const std::string& uid) {
  thread_role::expect_main();
  LoadStatus status;
  struct stat file_status {};
  if (::stat(path.c_str(), &file_status) != 0) {
    status.error = make_error(ExitCode::PLUGIN_NOT_FOUND, "Plugin path does not exist: " + path,
                              "Check the path to the .vst3 bundle.");
    return status;
  }
  Impl& m = *impl_;
  if (auto error = m.openBundle(path)) {
    status.error = std::move(*error);
    return status;
  }
  if (auto error = m.enumerateClasses()) {
    status.error = std::move(*error);
    return status;
  }
  std::int32_t chosen = -1;
  if (!uid.empty()) {
    for (std::size_t i = 0; i < m.classes.size(); ++i) {
      if (vst3host::hex_equal_ci(m.classes[i].uid, uid)) {
        chosen = static_cast<std::int32_t>(i);
        break;
      }
    }
    if (chosen < 0) {
      m.unload();
      status.error = uid_not_found_error(uid);
      return status;
    }
  } else if (m.classes.size() == 1) {
    chosen = 0;
  }
  if (chosen >= 0) {
    if (auto error = m.instantiateSelected(chosen)) {
      status.error = std::move(*error);
      return status;
    }
  }
  status.ok = true;
  return status;
}

}  // namespace mosk
