// Parameter listeners: who wants to hear about which parameter of which unit. Notification is
// synchronous, on the notifying thread; the lock is not held while a listener runs.
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "AudioUnitStandIn/AudioUnit.h"
#include "instance_record.h"

struct AUListenerBase {
  AUParameterListenerProc proc = nullptr;
  void* user_data = nullptr;
};

namespace {

struct Registration {
  AUListenerBase* listener;
  void* object;
  AudioUnitParameter parameter;
};

std::mutex listeners_lock;
std::vector<Registration>& registrations() {
  static std::vector<Registration> all;
  return all;
}

bool same_parameter(const AudioUnitParameter& a, const AudioUnitParameter& b) {
  return a.mAudioUnit == b.mAudioUnit && a.mParameterID == b.mParameterID && a.mScope == b.mScope &&
         a.mElement == b.mElement;
}

bool concerns(const AudioUnitParameter& registered, const AudioUnitParameter& changed) {
  if (registered.mAudioUnit != changed.mAudioUnit) return false;
  if (registered.mParameterID == kAUParameterListener_AnyParameter ||
      changed.mParameterID == kAUParameterListener_AnyParameter)
    return true;
  return registered.mParameterID == changed.mParameterID && registered.mScope == changed.mScope &&
         registered.mElement == changed.mElement;
}

}  // namespace

void velt_au_drop_parameter_listeners(AudioUnit unit) {
  std::lock_guard lock(listeners_lock);
  std::erase_if(registrations(), [unit](const Registration& r) { return r.parameter.mAudioUnit == unit; });
}

extern "C" {

OSStatus AUListenerCreate(AUParameterListenerProc proc, void* userData, void*, plist_t, Float32,
                          AUParameterListenerRef* outListener) {
  if (proc == nullptr || outListener == nullptr) return kAudio_ParamError;
  auto* listener = new (std::nothrow) AUListenerBase{proc, userData};
  if (listener == nullptr) return kAudio_MemFullError;
  *outListener = listener;
  return noErr;
}

OSStatus AUListenerDispose(AUParameterListenerRef listener) {
  if (listener == nullptr) return kAudio_ParamError;
  {
    std::lock_guard lock(listeners_lock);
    std::erase_if(registrations(), [listener](const Registration& r) { return r.listener == listener; });
  }
  delete listener;
  return noErr;
}

OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter) {
  if (listener == nullptr || parameter == nullptr || parameter->mAudioUnit == nullptr) return kAudio_ParamError;
  std::lock_guard lock(listeners_lock);
  registrations().push_back({listener, object, *parameter});
  return noErr;
}

OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter) {
  if (listener == nullptr || parameter == nullptr) return kAudio_ParamError;
  std::lock_guard lock(listeners_lock);
  auto& all = registrations();
  auto it = std::find_if(all.begin(), all.end(), [&](const Registration& r) {
    return r.listener == listener && r.object == object && same_parameter(r.parameter, *parameter);
  });
  if (it == all.end()) return kAudio_ParamError;
  all.erase(it);
  return noErr;
}

OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void*, const AudioUnitParameter* parameter) {
  if (parameter == nullptr || parameter->mAudioUnit == nullptr) return kAudio_ParamError;
  AudioUnitParameterValue value = 0;
  if (parameter->mParameterID != kAUParameterListener_AnyParameter)
    AudioUnitGetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope, parameter->mElement,
                          &value);
  std::vector<Registration> to_call;
  {
    std::lock_guard lock(listeners_lock);
    for (const Registration& r : registrations())
      if (r.listener != sendingListener && concerns(r.parameter, *parameter)) to_call.push_back(r);
  }
  for (const Registration& r : to_call) r.listener->proc(r.listener->user_data, r.object, parameter, value);
  return noErr;
}

}  // extern "C"
