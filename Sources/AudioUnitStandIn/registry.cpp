// The process-wide component registry and the instances made from it.
#include <algorithm>
#include <list>
#include <mutex>
#include <new>
#include <string>

#include "AudioUnitStandIn/AudioUnit.h"
#include "instance_record.h"

struct OpaqueAudioComponent {
  AudioComponentDescription description{};
  std::string name;
  UInt32 version = 0;
  AudioComponentFactoryFunction factory = nullptr;
};

namespace {

std::mutex registry_lock;
// A list, so that handles stay valid as components are added. Components are never removed.
std::list<OpaqueAudioComponent>& registry() {
  static std::list<OpaqueAudioComponent> components;
  return components;
}

bool same_identity(const AudioComponentDescription& a, const AudioComponentDescription& b) {
  return a.componentType == b.componentType && a.componentSubType == b.componentSubType &&
         a.componentManufacturer == b.componentManufacturer;
}

bool matches(const AudioComponentDescription& wanted, const AudioComponentDescription& have) {
  return (wanted.componentType == 0 || wanted.componentType == have.componentType) &&
         (wanted.componentSubType == 0 || wanted.componentSubType == have.componentSubType) &&
         (wanted.componentManufacturer == 0 || wanted.componentManufacturer == have.componentManufacturer);
}

template <typename Method>
Method look_up(const AudioComponentPlugInInterface* plug_in, SInt16 selector) {
  return reinterpret_cast<Method>(plug_in->Lookup(selector));
}

}  // namespace

extern "C" {

AudioComponent AudioComponentRegister(const AudioComponentDescription* desc, plist_t name, UInt32 version,
                                      AudioComponentFactoryFunction factory) {
  if (desc == nullptr || factory == nullptr) return nullptr;
  std::lock_guard lock(registry_lock);
  for (auto& c : registry()) {
    if (!same_identity(c.description, *desc)) continue;
    return c.factory == factory ? &c : nullptr;
  }
  OpaqueAudioComponent& c = registry().emplace_back();
  c.description = *desc;
  c.version = version;
  c.factory = factory;
  if (name != nullptr && plist_get_node_type(name) == PLIST_STRING) {
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(name, &length);
    if (text != nullptr) c.name.assign(text, length);
  }
  return &c;
}

AudioComponent AudioComponentFindNext(AudioComponent after, const AudioComponentDescription* desc) {
  if (desc == nullptr) return nullptr;
  std::lock_guard lock(registry_lock);
  auto& components = registry();
  auto it = components.begin();
  if (after != nullptr) {
    it = std::find_if(components.begin(), components.end(), [after](auto& c) { return &c == after; });
    if (it == components.end()) return nullptr;
    ++it;
  }
  for (; it != components.end(); ++it)
    if (matches(*desc, it->description)) return &*it;
  return nullptr;
}

OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* outDesc) {
  if (component == nullptr || outDesc == nullptr) return kAudio_ParamError;
  *outDesc = component->description;
  return noErr;
}

OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* outVersion) {
  if (component == nullptr || outVersion == nullptr) return kAudio_ParamError;
  *outVersion = component->version;
  return noErr;
}

OSStatus AudioComponentCopyName(AudioComponent component, plist_t* outName) {
  if (component == nullptr || outName == nullptr) return kAudio_ParamError;
  *outName = plist_new_string(component->name.c_str());
  return noErr;
}

OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance) {
  if (component == nullptr || outInstance == nullptr) return kAudio_ParamError;
  *outInstance = nullptr;
  AudioComponentPlugInInterface* plug_in = component->factory(&component->description);
  if (plug_in == nullptr || plug_in->Open == nullptr || plug_in->Close == nullptr || plug_in->Lookup == nullptr)
    return kAudioUnitErr_FailedInitialization;

  auto* instance = new (std::nothrow) ComponentInstanceRecord;
  if (instance == nullptr) {
    plug_in->Close(plug_in);
    return kAudio_MemFullError;
  }
  instance->component = component;
  instance->plug_in = plug_in;
  if (OSStatus status = plug_in->Open(plug_in, instance); status != noErr) {
    plug_in->Close(plug_in);
    delete instance;
    return status;
  }
  // The methods are looked up once, so that no call (render included) goes through Lookup again.
  auto& m = instance->methods;
  m.initialize = look_up<decltype(m.initialize)>(plug_in, kAudioUnitInitializeSelect);
  m.uninitialize = look_up<decltype(m.uninitialize)>(plug_in, kAudioUnitUninitializeSelect);
  m.get_property_info = look_up<decltype(m.get_property_info)>(plug_in, kAudioUnitGetPropertyInfoSelect);
  m.get_property = look_up<decltype(m.get_property)>(plug_in, kAudioUnitGetPropertySelect);
  m.set_property = look_up<decltype(m.set_property)>(plug_in, kAudioUnitSetPropertySelect);
  m.get_parameter = look_up<decltype(m.get_parameter)>(plug_in, kAudioUnitGetParameterSelect);
  m.set_parameter = look_up<decltype(m.set_parameter)>(plug_in, kAudioUnitSetParameterSelect);
  m.reset = look_up<decltype(m.reset)>(plug_in, kAudioUnitResetSelect);
  m.add_listener = look_up<decltype(m.add_listener)>(plug_in, kAudioUnitAddPropertyListenerSelect);
  m.remove_listener = look_up<decltype(m.remove_listener)>(plug_in, kAudioUnitRemovePropertyListenerWithUserDataSelect);
  m.render = look_up<decltype(m.render)>(plug_in, kAudioUnitRenderSelect);
  m.midi_event = look_up<decltype(m.midi_event)>(plug_in, kMusicDeviceMIDIEventSelect);
  *outInstance = instance;
  return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance) {
  if (instance == nullptr) return kAudio_ParamError;
  velt_au_drop_parameter_listeners(instance);
  OSStatus status = instance->plug_in->Close(instance->plug_in);
  delete instance;
  return status;
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance) {
  return instance == nullptr ? nullptr : instance->component;
}

}  // extern "C"
