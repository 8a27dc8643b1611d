// Boilerplate of the in-tree Audio Unit test components: a C++ base class behind the plug-in
// interface record, the method table its Lookup hands out, and the property-listener list every
// version 2 unit keeps. Concrete units override the virtual methods they need.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "AudioUnitStandIn/AudioUnit.h"

namespace testau {

// Listeners registered on any unit of this shared object and not yet removed; tests read it through
// velt_test_au_live_listeners to prove the host removes its listeners before disposing of a unit.
inline std::atomic<int> live_listeners{0};

class Unit {
 public:
  Unit() {
    face_.unit = this;
    auto& plug_in_ = face_.record;
    plug_in_.Open = [](void* self, AudioComponentInstance instance) { return of(self)->open(instance); };
    plug_in_.Close = [](void* self) {
      delete of(self);
      return static_cast<OSStatus>(noErr);
    };
    plug_in_.Lookup = &lookup;
  }
  virtual ~Unit() { live_listeners -= static_cast<int>(listeners_.size()); }

  AudioComponentPlugInInterface* interface() { return &face_.record; }

  virtual OSStatus open(AudioComponentInstance instance) {
    instance_ = instance;
    return noErr;
  }
  virtual OSStatus initialize() { return noErr; }
  virtual OSStatus uninitialize() { return noErr; }
  virtual OSStatus propertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32*, Boolean*) {
    return kAudioUnitErr_InvalidProperty;
  }
  virtual OSStatus getProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*, UInt32*) {
    return kAudioUnitErr_InvalidProperty;
  }
  virtual OSStatus setProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32) {
    return kAudioUnitErr_InvalidProperty;
  }
  virtual OSStatus getParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, AudioUnitParameterValue*) {
    return kAudioUnitErr_InvalidParameter;
  }
  virtual OSStatus setParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, AudioUnitParameterValue) {
    return kAudioUnitErr_InvalidParameter;
  }
  virtual OSStatus reset() { return noErr; }
  virtual OSStatus render(AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList*) {
    return kAudioUnitErr_NoConnection;
  }
  virtual OSStatus midiEvent(UInt32, UInt32, UInt32, UInt32) { return badComponentSelector; }

  // Calls every listener of this property, on the calling thread, as a unit announces a change.
  void announce(AudioUnitPropertyID id, AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0) {
    for (const Listener& l : listeners_)
      if (l.id == id) l.proc(l.user_data, instance_, id, scope, element);
  }

 protected:
  template <typename T>
  static OSStatus put(void* out, UInt32* size, const T& value) {
    if (*size < sizeof(T)) return kAudio_ParamError;
    std::memcpy(out, &value, sizeof(T));
    *size = sizeof(T);
    return noErr;
  }
  template <typename T>
  static OSStatus info(UInt32* size, Boolean* writable, bool can_write) {
    if (size) *size = sizeof(T);
    if (writable) *writable = can_write;
    return noErr;
  }

  AudioComponentInstance instance_ = nullptr;

 private:
  struct Listener {
    AudioUnitPropertyID id;
    AudioUnitPropertyListenerProc proc;
    void* user_data;
  };

  // The interface record the system holds comes first in Face, so "self" points at a Face.
  struct Face {
    AudioComponentPlugInInterface record{};
    Unit* unit = nullptr;
  };
  static Unit* of(void* self) { return static_cast<Face*>(self)->unit; }

  static OSStatus mInitialize(void* s) { return of(s)->initialize(); }
  static OSStatus mUninitialize(void* s) { return of(s)->uninitialize(); }
  static OSStatus mGetPropertyInfo(void* s, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el,
                                   UInt32* size, Boolean* writable) {
    return of(s)->propertyInfo(id, scope, el, size, writable);
  }
  static OSStatus mGetProperty(void* s, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, void* data,
                               UInt32* size) {
    return of(s)->getProperty(id, scope, el, data, size);
  }
  static OSStatus mSetProperty(void* s, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el,
                               const void* data, UInt32 size) {
    return of(s)->setProperty(id, scope, el, data, size);
  }
  static OSStatus mGetParameter(void* s, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement el,
                                AudioUnitParameterValue* value) {
    return of(s)->getParameter(id, scope, el, value);
  }
  static OSStatus mSetParameter(void* s, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement el,
                                AudioUnitParameterValue value, UInt32) {
    return of(s)->setParameter(id, scope, el, value);
  }
  static OSStatus mReset(void* s, AudioUnitScope, AudioUnitElement) { return of(s)->reset(); }
  static OSStatus mAddListener(void* s, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* data) {
    of(s)->listeners_.push_back({id, proc, data});
    ++live_listeners;
    return noErr;
  }
  static OSStatus mRemoveListener(void* s, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* data) {
    auto& ls = of(s)->listeners_;
    auto n = std::erase_if(ls, [&](const Listener& l) { return l.id == id && l.proc == proc && l.user_data == data; });
    live_listeners -= static_cast<int>(n);
    return noErr;
  }
  static OSStatus mRender(void* s, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, UInt32 bus,
                          UInt32 frames, AudioBufferList* data) {
    return of(s)->render(flags, ts, bus, frames, data);
  }
  static OSStatus mMidiEvent(void* s, UInt32 status, UInt32 d1, UInt32 d2, UInt32 offset) {
    return of(s)->midiEvent(status, d1, d2, offset);
  }

  static AudioComponentMethod lookup(SInt16 selector) {
    switch (selector) {
      case kAudioUnitInitializeSelect: return reinterpret_cast<AudioComponentMethod>(&mInitialize);
      case kAudioUnitUninitializeSelect: return reinterpret_cast<AudioComponentMethod>(&mUninitialize);
      case kAudioUnitGetPropertyInfoSelect: return reinterpret_cast<AudioComponentMethod>(&mGetPropertyInfo);
      case kAudioUnitGetPropertySelect: return reinterpret_cast<AudioComponentMethod>(&mGetProperty);
      case kAudioUnitSetPropertySelect: return reinterpret_cast<AudioComponentMethod>(&mSetProperty);
      case kAudioUnitGetParameterSelect: return reinterpret_cast<AudioComponentMethod>(&mGetParameter);
      case kAudioUnitSetParameterSelect: return reinterpret_cast<AudioComponentMethod>(&mSetParameter);
      case kAudioUnitResetSelect: return reinterpret_cast<AudioComponentMethod>(&mReset);
      case kAudioUnitAddPropertyListenerSelect: return reinterpret_cast<AudioComponentMethod>(&mAddListener);
      case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return reinterpret_cast<AudioComponentMethod>(&mRemoveListener);
      case kAudioUnitRenderSelect: return reinterpret_cast<AudioComponentMethod>(&mRender);
      case kMusicDeviceMIDIEventSelect: return reinterpret_cast<AudioComponentMethod>(&mMidiEvent);
      default: return nullptr;
    }
  }

  Face face_;
  std::vector<Listener> listeners_;
};

}  // namespace testau
