// The in-tree Audio Unit test components. One source, built once per bundle executable:
//   UNITS_GAIN      GainDelay.component: a stereo gain and delay effect with parameters of many
//                   kinds, class info, factory presets and a latency that follows its delay; with
//                   an X11 editor view
//   UNITS_PAIR      Pair.component: two components (an effect and a music effect that substitutes
//                   its own output buffers), no editor view
//   UNITS_SYNTH     Synth.component: an instrument without input bus that plays a sine from MIDI
//   UNITS_OPEN_FAILS OpenFails.component: a component whose instance cannot be opened
//   UNITS_BAD_VIEWS  BadViews.component: Gain Delays whose editor views cannot be made, one fault each
//   UNITS_SIDE_CHAIN SideChain.component: effects with a second (side-chain) input bus that they add to
//                   their output: one drops the bus when asked, one keeps it, one keeps it but takes no
//                   format or input callback on it
//   UNITS_NAN_UNTIL_RESET NanUntilReset.component: an effect whose output is not a number until it is
//                   reset while it renders, and its input from then on
//   UNITS_EQUALISER_LOAD EqualiserLoad.component: a graphic equaliser run over the signal several times,
//                   an effect that costs per period about what a real plug-in costs (the chain benchmark)
//   UNITS_XEMBED_VIEW XEmbedView.component: a Gain Delay whose editor view speaks XEmbed: its window
//                   carries _XEMBED_INFO asking to be mapped and waits for its embedder to map it
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_unit.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int velt_test_au_live_listeners() { return testau::live_listeners.load(); }

#if defined(UNITS_GAIN)
// The Gain Delay listens to its own parameters, as its editor would: how often it heard of a change
// and of which parameter last.
namespace {
std::atomic<int> parameter_notes{0};
std::atomic<unsigned> last_noted{0};
}  // namespace
EXPORT int velt_test_au_parameter_notes() { return parameter_notes.load(); }
EXPORT unsigned velt_test_au_last_noted() { return last_noted.load(); }
#endif

namespace {

using testau::Unit;

constexpr UInt32 kRW = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
constexpr UInt32 kMaxDelay = 4800;

struct ParamSpec {
  AudioUnitParameterID id;
  const char* name;
  AudioUnitParameterUnit unit;
  float lo, hi, def;
  UInt32 flags;
};

bool is_stereo_float(const AudioStreamBasicDescription& f) {
  return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
         (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) && f.mBitsPerChannel == 32 && f.mChannelsPerFrame == 2;
}

std::string string_of(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return {};
  uint64_t n = 0;
  const char* p = plist_get_string_ptr(node, &n);
  return p ? std::string(p, n) : std::string();
}

// What every test unit shares: parameters from a table, stream formats, the largest block, the
// input callback and element counts.
class TableUnit : public Unit {
 public:
  TableUnit(std::vector<ParamSpec> specs, UInt32 input_buses)
      : specs_(std::move(specs)), values_(specs_.size()), input_buses_(input_buses) {
    for (size_t i = 0; i < specs_.size(); ++i) values_[i] = specs_[i].def;
    format_ = {44100.0, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
               kAudioFormatFlagIsNonInterleaved, 4, 1, 4, 2, 32, 0};
  }

  OSStatus initialize() override {
    initialized_ = true;
    return noErr;
  }
  OSStatus uninitialize() override {
    initialized_ = false;
    return noErr;
  }

  OSStatus propertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, UInt32* size,
                        Boolean* writable) override {
    switch (id) {
      case kAudioUnitProperty_ParameterList:
        if (size) *size = static_cast<UInt32>(specs_.size() * sizeof(AudioUnitParameterID));
        if (writable) *writable = false;
        return noErr;
      case kAudioUnitProperty_ParameterInfo:
        return find(el) ? info<AudioUnitParameterInfo>(size, writable, false) : kAudioUnitErr_InvalidParameter;
      case kAudioUnitProperty_ElementCount: return info<UInt32>(size, writable, true);
      case kAudioUnitProperty_StreamFormat: return info<AudioStreamBasicDescription>(size, writable, true);
      case kAudioUnitProperty_MaximumFramesPerSlice: return info<UInt32>(size, writable, true);
      case kAudioUnitProperty_Latency: return info<Float64>(size, writable, false);
      case kAudioUnitProperty_SetRenderCallback:
        return input_buses_ ? info<AURenderCallbackStruct>(size, writable, true) : kAudioUnitErr_InvalidProperty;
      default: return kAudioUnitErr_InvalidProperty;
    }
  }

  OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, void* data,
                       UInt32* size) override {
    switch (id) {
      case kAudioUnitProperty_ParameterList: {
        UInt32 need = static_cast<UInt32>(specs_.size() * sizeof(AudioUnitParameterID));
        if (*size < need) return kAudio_ParamError;
        auto* ids = static_cast<AudioUnitParameterID*>(data);
        for (size_t i = 0; i < specs_.size(); ++i) ids[i] = specs_[i].id;
        *size = need;
        return noErr;
      }
      case kAudioUnitProperty_ParameterInfo: {
        const ParamSpec* s = find(el);
        if (s == nullptr) return kAudioUnitErr_InvalidParameter;
        AudioUnitParameterInfo p{};
        std::snprintf(p.name, sizeof p.name, "%s", s->name);
        p.unit = s->unit;
        p.minValue = s->lo;
        p.maxValue = s->hi;
        p.defaultValue = s->def;
        p.flags = s->flags;
        fillInfo(*s, p);
        return put(data, size, p);
      }
      case kAudioUnitProperty_ElementCount:
        if (scope == kAudioUnitScope_Input) return put<UInt32>(data, size, input_buses_);
        return put<UInt32>(data, size, 1);
      case kAudioUnitProperty_StreamFormat:
        if (el != 0 || (scope == kAudioUnitScope_Input && input_buses_ == 0)) return kAudioUnitErr_InvalidElement;
        return put(data, size, format_);
      case kAudioUnitProperty_MaximumFramesPerSlice: return put(data, size, max_frames_);
      case kAudioUnitProperty_Latency: return put<Float64>(data, size, latency());
      default: return kAudioUnitErr_InvalidProperty;
    }
  }

  OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, const void* data,
                       UInt32 size) override {
    switch (id) {
      case kAudioUnitProperty_ElementCount:
        return kAudioUnitErr_PropertyNotWritable;
      case kAudioUnitProperty_StreamFormat: {
        if (size < sizeof(AudioStreamBasicDescription)) return kAudio_ParamError;
        if (initialized_) return kAudioUnitErr_Initialized;
        if (el != 0 || (scope == kAudioUnitScope_Input && input_buses_ == 0)) return kAudioUnitErr_InvalidElement;
        const auto& f = *static_cast<const AudioStreamBasicDescription*>(data);
        if (!is_stereo_float(f)) return kAudioUnitErr_FormatNotSupported;
        format_ = f;
        return noErr;
      }
      case kAudioUnitProperty_MaximumFramesPerSlice:
        if (size < sizeof(UInt32)) return kAudio_ParamError;
        if (initialized_) return kAudioUnitErr_Initialized;
        max_frames_ = *static_cast<const UInt32*>(data);
        return noErr;
      case kAudioUnitProperty_SetRenderCallback:
        if (input_buses_ == 0 || scope != kAudioUnitScope_Input || el >= input_buses_) return kAudioUnitErr_InvalidProperty;
        if (size < sizeof(AURenderCallbackStruct)) return kAudio_ParamError;
        input_ = *static_cast<const AURenderCallbackStruct*>(data);
        return noErr;
      default: return kAudioUnitErr_InvalidProperty;
    }
  }

  OSStatus getParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement, AudioUnitParameterValue* v) override {
    int i = indexOf(id);
    if (i < 0 || scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidParameter;
    *v = values_[i].load();
    return noErr;
  }
  OSStatus setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement, AudioUnitParameterValue v) override {
    int i = indexOf(id);
    if (i < 0 || scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidParameter;
    values_[i] = v;
    changed(id);
    return noErr;
  }

 protected:
  virtual void fillInfo(const ParamSpec&, AudioUnitParameterInfo&) {}
  virtual void changed(AudioUnitParameterID) {}
  virtual Float64 latency() const { return 0.0; }

  const ParamSpec* find(AudioUnitParameterID id) const {
    int i = indexOf(id);
    return i < 0 ? nullptr : &specs_[i];
  }
  int indexOf(AudioUnitParameterID id) const {
    for (size_t i = 0; i < specs_.size(); ++i)
      if (specs_[i].id == id) return static_cast<int>(i);
    return -1;
  }
  float value(AudioUnitParameterID id) const { return values_[indexOf(id)].load(); }

  std::vector<ParamSpec> specs_;
  std::vector<std::atomic<float>> values_;
  UInt32 input_buses_;
  AudioStreamBasicDescription format_{};
  UInt32 max_frames_ = 1156;
  AURenderCallbackStruct input_{};
  bool initialized_ = false;
};

// ---- The gain and delay effect --------------------------------------------------------------------

// What the Gain Delay's view property says: nothing, a view that draws, or a fault.
enum class View {
  kNone,            // no view property
  kDrawn,           // VeltGainDelayView, a window that draws
  kShort,           // a property smaller than a descriptor
  kUnreadable,      // the size is there, reading fails
  kEmptyFactory,    // the factory name is empty
  kMissingLibrary,  // the shared object does not exist
  kMissingFactory,  // no such function in the shared object
  kNullView,        // the factory makes no view
  kXEmbed,          // VeltGainDelayXEmbedView, the drawing window waiting for its embedder to map it
};

enum : AudioUnitParameterID { kGain = 0, kDelay = 1, kMode = 2, kQuality = 3, kMeter = 4, kMix = 5, kCutoff = 6, kPan = 7, kFlat = 12 };

std::vector<ParamSpec> gain_delay_params() {
  return {
      {kGain, "Gain", kAudioUnitParameterUnit_Decibels, -96, 12, 0, kRW},
      {kDelay, "Delay", kAudioUnitParameterUnit_SampleFrames, 0, kMaxDelay, 0, kRW},
      {kMode, "Mode", kAudioUnitParameterUnit_Indexed, 0, 3, 0, kRW | kAudioUnitParameterFlag_ValuesHaveStrings},
      {kQuality, "Quality", kAudioUnitParameterUnit_Generic, 0, 1, 0.5f, kRW | kAudioUnitParameterFlag_NonRealTime},
      {kMeter, "Meter", kAudioUnitParameterUnit_Generic, 0, 1, 0, kAudioUnitParameterFlag_IsReadable},
      {kMix, "Mix", kAudioUnitParameterUnit_Percent, 0, 100, 100,
       kRW | kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease},
      {kCutoff, "Cutoff", kAudioUnitParameterUnit_Hertz, 20, 20000, 1000, kRW},
      {kPan, "Pan", kAudioUnitParameterUnit_Pan, -1, 1, 0, kRW},
      {kFlat, "Flat", kAudioUnitParameterUnit_Generic, 1, 1, 1, kRW},
  };
}

struct FactoryPreset {
  SInt32 number;
  const char* name;
  float gain_db;
  float delay;
};
constexpr std::array<FactoryPreset, 3> kFactoryPresets{{{0, "Unity", 0, 0}, {1, "Quiet", -12, 0}, {-3, "Deep", -6, 480}}};
constexpr std::array<const char*, 4> kModeNames{"Off", "Low", "Mid", "High"};

class GainDelay final : public TableUnit {
 public:
  GainDelay(OSType type, OSType subtype, View view, bool own_buffers)
      : TableUnit(gain_delay_params(), 1), type_(type), subtype_(subtype), view_(view), own_buffers_(own_buffers) {
    setGain(0);
  }
  ~GainDelay() override {
    if (listener_ != nullptr) AUListenerDispose(listener_);
  }

  OSStatus open(AudioComponentInstance instance) override {
#if defined(UNITS_GAIN)
    auto heard = [](void*, void*, const AudioUnitParameter* p, AudioUnitParameterValue) {
      ++parameter_notes;
      last_noted = p->mParameterID;
    };
    const AudioUnitParameter any{instance, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
    if (AUListenerCreate(heard, this, nullptr, nullptr, 0, &listener_) == noErr)
      AUListenerAddParameter(listener_, this, &any);
#endif
    return TableUnit::open(instance);
  }

  OSStatus initialize() override {
    const UInt32 frames = max_frames_;
    scratch_.assign(2, std::vector<float>(frames));
    own_.assign(2, std::vector<float>(frames));
    line_.assign(2, std::vector<float>(kMaxDelay + 1));
    write_ = 0;
    return TableUnit::initialize();
  }
  OSStatus reset() override {
    for (auto& l : line_) std::fill(l.begin(), l.end(), 0.0f);
    write_ = 0;
    return noErr;
  }

  OSStatus propertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, UInt32* size,
                        Boolean* writable) override {
    switch (id) {
      case kAudioUnitProperty_ClassInfo: return info<plist_t>(size, writable, true);
      case kAudioUnitProperty_FactoryPresets: return info<plist_t>(size, writable, false);
      case kAudioUnitProperty_PresentPreset: return info<AUPreset>(size, writable, true);
      case kAudioUnitProperty_ParameterValueStrings:
        return el == kMode ? info<plist_t>(size, writable, false) : kAudioUnitErr_InvalidProperty;
      case kAudioUnitProperty_ParameterStringFromValue: return info<AudioUnitParameterStringFromValue>(size, writable, false);
      case kAudioUnitProperty_ParameterValueFromString: return info<AudioUnitParameterValueFromString>(size, writable, false);
      case kAudioUnitProperty_CocoaUI:
        if (view_ == View::kNone) return kAudioUnitErr_InvalidProperty;
        if (view_ == View::kShort) return info<plist_t>(size, writable, false);
        return info<AudioUnitCocoaViewInfo>(size, writable, false);
      default: return TableUnit::propertyInfo(id, scope, el, size, writable);
    }
  }

  OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, void* data,
                       UInt32* size) override {
    switch (id) {
      case kAudioUnitProperty_ClassInfo: return put<plist_t>(data, size, classInfo());
      case kAudioUnitProperty_FactoryPresets: {
        plist_t list = plist_new_array();
        for (const FactoryPreset& p : kFactoryPresets) {
          plist_t item = plist_new_dict();
          plist_dict_set_item(item, "presetNumber", plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(p.number))));
          plist_dict_set_item(item, "presetName", plist_new_string(p.name));
          plist_array_append_item(list, item);
        }
        return put<plist_t>(data, size, list);
      }
      case kAudioUnitProperty_PresentPreset:
        return put(data, size, AUPreset{preset_, plist_new_string(presetName().c_str())});
      case kAudioUnitProperty_ParameterValueStrings: {
        if (el != kMode) return kAudioUnitErr_InvalidProperty;
        plist_t names = plist_new_array();
        for (const char* n : kModeNames) plist_array_append_item(names, plist_new_string(n));
        return put<plist_t>(data, size, names);
      }
      case kAudioUnitProperty_ParameterStringFromValue: {
        if (*size < sizeof(AudioUnitParameterStringFromValue)) return kAudio_ParamError;
        auto* q = static_cast<AudioUnitParameterStringFromValue*>(data);
        if (q->inParamID != kPan) return kAudioUnitErr_InvalidPropertyValue;  // only Pan has its own text
        float v = q->inValue ? *q->inValue : value(kPan);
        char text[16];
        int percent = static_cast<int>(std::lround(std::fabs(v) * 100));
        if (percent == 0) std::snprintf(text, sizeof text, "C");
        else std::snprintf(text, sizeof text, "%c%d", v < 0 ? 'L' : 'R', percent);
        q->outString = plist_new_string(text);
        return noErr;
      }
      case kAudioUnitProperty_ParameterValueFromString: {
        if (*size < sizeof(AudioUnitParameterValueFromString)) return kAudio_ParamError;
        auto* q = static_cast<AudioUnitParameterValueFromString*>(data);
        std::string text = string_of(q->inString);
        if (q->inParamID != kPan || text.empty()) return kAudioUnitErr_InvalidPropertyValue;
        if (text == "C") q->outValue = 0;
        else if ((text[0] == 'L' || text[0] == 'R') && text.size() > 1)
          q->outValue = (text[0] == 'L' ? -1.0f : 1.0f) * std::strtof(text.c_str() + 1, nullptr) / 100.0f;
        else return kAudioUnitErr_InvalidPropertyValue;
        return noErr;
      }
      case kAudioUnitProperty_CocoaUI: {
        if (view_ == View::kNone || view_ == View::kShort) return kAudioUnitErr_InvalidProperty;
        if (view_ == View::kUnreadable) return kAudioUnitErr_CannotDoInCurrentContext;
        Dl_info self{};
        dladdr(reinterpret_cast<void*>(&velt_test_au_live_listeners), &self);
        std::string library = self.dli_fname ? self.dli_fname : "";
        const char* factory = "VeltGainDelayView";
        if (view_ == View::kEmptyFactory) factory = "";
        if (view_ == View::kMissingLibrary) library += ".missing";
        if (view_ == View::kMissingFactory) factory = "VeltNoSuchView";
        if (view_ == View::kNullView) factory = "VeltNullView";
        if (view_ == View::kXEmbed) factory = "VeltGainDelayXEmbedView";
        AudioUnitCocoaViewInfo view{plist_new_string(library.c_str()), {plist_new_string(factory)}};
        return put(data, size, view);
      }
      default: return TableUnit::getProperty(id, scope, el, data, size);
    }
  }

  OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, const void* data,
                       UInt32 size) override {
    switch (id) {
      case kAudioUnitProperty_ClassInfo:
        if (size < sizeof(plist_t)) return kAudio_ParamError;
        return restore(*static_cast<const plist_t*>(data));
      case kAudioUnitProperty_PresentPreset: {
        if (size < sizeof(AUPreset)) return kAudio_ParamError;
        const auto& wanted = *static_cast<const AUPreset*>(data);
        for (const FactoryPreset& p : kFactoryPresets) {
          if (p.number != wanted.presetNumber) continue;
          setParameter(kGain, kAudioUnitScope_Global, 0, p.gain_db);
          setParameter(kDelay, kAudioUnitScope_Global, 0, p.delay);
          preset_ = p.number;
          return noErr;
        }
        return kAudioUnitErr_InvalidPropertyValue;
      }
      default: return TableUnit::setProperty(id, scope, el, data, size);
    }
  }

  // Real-time: pulls the input, delays it and applies the gain.
  OSStatus render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, UInt32 bus, UInt32 frames,
                  AudioBufferList* io) override {
    if (!initialized_) return kAudioUnitErr_Uninitialized;
    if (frames > max_frames_) return kAudioUnitErr_TooManyFramesToProcess;
    if (bus != 0 || io->mNumberBuffers != 2) return kAudio_ParamError;
    if (input_.inputProc == nullptr) return kAudioUnitErr_NoConnection;
    alignas(AudioBufferList) unsigned char storage[sizeof(AudioBufferList) + sizeof(AudioBuffer)];
    auto* in = reinterpret_cast<AudioBufferList*>(storage);
    in->mNumberBuffers = 2;
    for (UInt32 c = 0; c < 2; ++c) in->mBuffers[c] = {1, frames * 4, scratch_[c].data()};
    AudioUnitRenderActionFlags pull = 0;
    if (OSStatus s = input_.inputProc(input_.inputProcRefCon, &pull, ts, 0, frames, in); s != noErr) return s;

    const float gain = gain_.load();
    const UInt32 delay = static_cast<UInt32>(value(kDelay));
    const UInt32 ring = kMaxDelay + 1;
    UInt32 w = write_;
    for (UInt32 c = 0; c < 2; ++c) {
      if (own_buffers_) io->mBuffers[c].mData = own_[c].data();
      auto* out = static_cast<float*>(io->mBuffers[c].mData);
      const auto* src = static_cast<const float*>(in->mBuffers[c].mData);
      auto& line = line_[c];
      w = write_;
      for (UInt32 i = 0; i < frames; ++i) {
        line[w] = src[i];
        out[i] = line[(w + ring - delay) % ring] * gain;
        w = (w + 1) % ring;
      }
      io->mBuffers[c].mDataByteSize = frames * 4;
    }
    write_ = w;
    return noErr;
  }

 private:
  void fillInfo(const ParamSpec& s, AudioUnitParameterInfo& p) override {
    if (s.id == kMix) p.cfNameString = plist_new_string("Mix (wet)");
  }
  void changed(AudioUnitParameterID id) override {
    if (id == kGain) setGain(value(kGain));
    if (id == kDelay && value(kDelay) != announced_delay_) {
      announced_delay_ = value(kDelay);
      announce(kAudioUnitProperty_Latency);
    }
  }
  Float64 latency() const override { return static_cast<Float64>(value(kDelay)) / format_.mSampleRate; }
  void setGain(float db) { gain_ = std::pow(10.0f, db / 20.0f); }

  std::string presetName() const {
    for (const FactoryPreset& p : kFactoryPresets)
      if (p.number == preset_) return p.name;
    return "Untitled";
  }

  plist_t classInfo() const {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "type", plist_new_uint(type_));
    plist_dict_set_item(dict, "subtype", plist_new_uint(subtype_));
    plist_dict_set_item(dict, "manufacturer", plist_new_uint(0x56656c74));
    plist_dict_set_item(dict, "version", plist_new_uint(0x00010203));
    plist_dict_set_item(dict, "name", plist_new_string(presetName().c_str()));
    plist_t params = plist_new_dict();
    for (size_t i = 0; i < specs_.size(); ++i)
      if (specs_[i].flags & kAudioUnitParameterFlag_IsWritable)
        plist_dict_set_item(params, std::to_string(specs_[i].id).c_str(), plist_new_real(values_[i].load()));
    plist_dict_set_item(dict, "velt-parameters", params);
    return dict;
  }

  OSStatus restore(plist_t dict) {
    if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT) return kAudioUnitErr_InvalidPropertyValue;
    uint64_t type = 0, subtype = 0;
    plist_get_uint_val(plist_dict_get_item(dict, "type"), &type);
    plist_get_uint_val(plist_dict_get_item(dict, "subtype"), &subtype);
    plist_t params = plist_dict_get_item(dict, "velt-parameters");
    if (type != type_ || subtype != subtype_ || params == nullptr || plist_get_node_type(params) != PLIST_DICT)
      return kAudioUnitErr_InvalidPropertyValue;
    for (const ParamSpec& s : specs_) {
      plist_t v = plist_dict_get_item(params, std::to_string(s.id).c_str());
      if (v == nullptr || !(s.flags & kAudioUnitParameterFlag_IsWritable)) continue;
      double d = 0;
      plist_get_real_val(v, &d);
      setParameter(s.id, kAudioUnitScope_Global, 0, static_cast<float>(d));
    }
    preset_ = -1;
    return noErr;
  }

  OSType type_, subtype_;
  View view_;
  bool own_buffers_;
  AUParameterListenerRef listener_ = nullptr;
  std::atomic<float> gain_{1.0f};
  float announced_delay_ = 0;
  SInt32 preset_ = 0;
  std::vector<std::vector<float>> scratch_, own_, line_;
  UInt32 write_ = 0;
};

// ---- The instrument ----------------------------------------------------------------------------

class Synth final : public TableUnit {
 public:
  Synth() : TableUnit({{0, "Level", kAudioUnitParameterUnit_LinearGain, 0, 1, 0.5f, kRW}}, 0) {}

  OSStatus midiEvent(UInt32 status, UInt32 d1, UInt32 d2, UInt32) override {
    const UInt32 kind = status & 0xF0;
    if (kind == 0x90 && d2 > 0) {
      step_ = 2.0 * M_PI * 440.0 * std::pow(2.0, (static_cast<double>(d1) - 69.0) / 12.0) / format_.mSampleRate;
      note_ = static_cast<int>(d1);
    } else if ((kind == 0x80 || kind == 0x90) && static_cast<int>(d1) == note_) {
      note_ = -1;
    }
    return noErr;
  }

  // Real-time.
  OSStatus render(AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* io) override {
    if (!initialized_) return kAudioUnitErr_Uninitialized;
    const float level = value(0);
    for (UInt32 i = 0; i < frames; ++i) {
      float s = note_ >= 0 ? level * static_cast<float>(std::sin(phase_)) : 0.0f;
      if (note_ >= 0) phase_ += step_;
      for (UInt32 c = 0; c < io->mNumberBuffers; ++c) static_cast<float*>(io->mBuffers[c].mData)[i] = s;
    }
    return noErr;
  }

 private:
  int note_ = -1;
  double phase_ = 0, step_ = 0;
};

// Real-time: pulls `frames` frames of stereo input on `bus` into `into`.
OSStatus pull(const AURenderCallbackStruct& from, UInt32 bus, std::vector<std::vector<float>>& into, UInt32 frames,
              const AudioTimeStamp* ts) {
  alignas(AudioBufferList) unsigned char storage[sizeof(AudioBufferList) + sizeof(AudioBuffer)];
  auto* list = reinterpret_cast<AudioBufferList*>(storage);
  list->mNumberBuffers = 2;
  for (UInt32 c = 0; c < 2; ++c) list->mBuffers[c] = {1, frames * 4, into[c].data()};
  AudioUnitRenderActionFlags flags = 0;
  return from.inputProc(from.inputProcRefCon, &flags, ts, bus, frames, list);
}

// ---- Effects with a side-chain bus ---------------------------------------------------------------

// The main input plus the side-chain input, per channel. The side-chain buffer is filled with 0.5
// before each pull, so output equal to the main input proves the host wrote silence into it.
class SideChain final : public TableUnit {
 public:
  enum Kind { kDropsBus, kKeepsBus, kKeepsBusDeaf };
  explicit SideChain(Kind kind) : TableUnit({}, 2), kind_(kind) { side_format_ = format_; }

  OSStatus initialize() override {
    for (auto* buffers : {&main_, &side_}) buffers->assign(2, std::vector<float>(max_frames_));
    return TableUnit::initialize();
  }

  OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, void* data,
                       UInt32* size) override {
    if (id == kAudioUnitProperty_StreamFormat && scope == kAudioUnitScope_Input && el == 1 && input_buses_ == 2)
      return put(data, size, side_format_);
    return TableUnit::getProperty(id, scope, el, data, size);
  }

  OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, const void* data,
                       UInt32 size) override {
    const bool side_bus = scope == kAudioUnitScope_Input && el == 1 && input_buses_ == 2;
    if (id == kAudioUnitProperty_ElementCount && scope == kAudioUnitScope_Input) {
      if (kind_ != kDropsBus || initialized_) return kAudioUnitErr_PropertyNotWritable;
      if (size < sizeof(UInt32) || *static_cast<const UInt32*>(data) != 1) return kAudioUnitErr_InvalidPropertyValue;
      input_buses_ = 1;
      return noErr;
    }
    if (id == kAudioUnitProperty_StreamFormat && side_bus) {
      if (kind_ == kKeepsBusDeaf) return kAudioUnitErr_FormatNotSupported;
      if (size < sizeof(AudioStreamBasicDescription)) return kAudio_ParamError;
      if (!is_stereo_float(*static_cast<const AudioStreamBasicDescription*>(data))) return kAudioUnitErr_FormatNotSupported;
      side_format_ = *static_cast<const AudioStreamBasicDescription*>(data);
      return noErr;
    }
    if (id == kAudioUnitProperty_SetRenderCallback && side_bus) {
      if (kind_ == kKeepsBusDeaf) return kAudioUnitErr_InvalidProperty;
      if (size < sizeof(AURenderCallbackStruct)) return kAudio_ParamError;
      side_input_ = *static_cast<const AURenderCallbackStruct*>(data);
      return noErr;
    }
    return TableUnit::setProperty(id, scope, el, data, size);
  }

  // Real-time.
  OSStatus render(AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32 bus, UInt32 frames,
                  AudioBufferList* io) override {
    if (!initialized_) return kAudioUnitErr_Uninitialized;
    if (frames > max_frames_) return kAudioUnitErr_TooManyFramesToProcess;
    if (bus != 0 || io->mNumberBuffers != 2 || input_.inputProc == nullptr) return kAudio_ParamError;
    if (OSStatus s = pull(input_, 0, main_, frames, ts); s != noErr) return s;
    const bool with_side = input_buses_ == 2 && side_input_.inputProc != nullptr;
    if (with_side) {
      for (auto& channel : side_) std::fill_n(channel.begin(), frames, 0.5f);
      if (OSStatus s = pull(side_input_, 1, side_, frames, ts); s != noErr) return s;
    }
    for (UInt32 c = 0; c < 2; ++c) {
      auto* out = static_cast<float*>(io->mBuffers[c].mData);
      for (UInt32 i = 0; i < frames; ++i) out[i] = main_[c][i] + (with_side ? side_[c][i] : 0.0f);
      io->mBuffers[c].mDataByteSize = frames * 4;
    }
    return noErr;
  }

 private:

  Kind kind_;
  AudioStreamBasicDescription side_format_{};
  AURenderCallbackStruct side_input_{};
  std::vector<std::vector<float>> main_, side_;
};

// ---- An effect that a reset mends ----------------------------------------------------------------

// Writes not a number until it is reset after its first render (the reset a host gives a unit as it
// starts a session does not count); passes its input through from then on.
class NanUntilReset final : public TableUnit {
 public:
  NanUntilReset() : TableUnit({}, 1) {}

  OSStatus initialize() override {
    in_.assign(2, std::vector<float>(max_frames_));
    rendered_ = false;
    mended_ = false;
    return TableUnit::initialize();
  }
  OSStatus reset() override {
    if (rendered_) mended_ = true;
    return noErr;
  }

  // Real-time.
  OSStatus render(AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32 bus, UInt32 frames,
                  AudioBufferList* io) override {
    if (!initialized_) return kAudioUnitErr_Uninitialized;
    if (frames > max_frames_) return kAudioUnitErr_TooManyFramesToProcess;
    if (bus != 0 || io->mNumberBuffers != 2 || input_.inputProc == nullptr) return kAudio_ParamError;
    if (OSStatus s = pull(input_, 0, in_, frames, ts); s != noErr) return s;
    rendered_ = true;
    for (UInt32 c = 0; c < 2; ++c) {
      auto* out = static_cast<float*>(io->mBuffers[c].mData);
      for (UInt32 i = 0; i < frames; ++i) out[i] = mended_ ? in_[c][i] : std::nanf("");
      io->mBuffers[c].mDataByteSize = frames * 4;
    }
    return noErr;
  }

 private:
  std::vector<std::vector<float>> in_;
  std::atomic<bool> rendered_{false};
  std::atomic<bool> mended_{false};
};

// ---- An effect as costly as a real one ------------------------------------------------------------

// A 31-band graphic equaliser (peaking filters a third of an octave apart) run over the signal
// kPasses times, each pass boosting by half a decibel where the next one cuts: about the work a real
// compressor or equaliser does per period, so the chain benchmark can measure the engine around it.
class EqualiserLoad final : public TableUnit {
 public:
  EqualiserLoad() : TableUnit({}, 1) {}

  OSStatus initialize() override {
    in_.assign(2, std::vector<float>(max_frames_));
    const double rate = format_.mSampleRate;
    for (std::size_t stage = 0; stage < kStages; ++stage) {
      const double hz = 1000.0 * std::pow(2.0, (static_cast<double>(stage % kBands) - 17.0) / 3.0);
      const double gain = std::pow(10.0, ((stage / kBands) % 2 == 0 ? 0.5 : -0.5) / 40.0);
      const double w0 = 2.0 * M_PI * std::min(hz, 0.45 * rate) / rate;
      const double alpha = std::sin(w0) / (2.0 * 4.3);
      const double a0 = 1.0 + alpha / gain;
      filters_[stage] = {static_cast<float>((1.0 + alpha * gain) / a0), static_cast<float>(-2.0 * std::cos(w0) / a0),
                         static_cast<float>((1.0 - alpha * gain) / a0), static_cast<float>(-2.0 * std::cos(w0) / a0),
                         static_cast<float>((1.0 - alpha / gain) / a0)};
    }
    reset();
    return TableUnit::initialize();
  }
  OSStatus reset() override {
    for (auto& channel : state_)
      for (auto& s : channel) s = {0.0f, 0.0f};
    return noErr;
  }

  // Real-time.
  OSStatus render(AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32 bus, UInt32 frames,
                  AudioBufferList* io) override {
    if (!initialized_) return kAudioUnitErr_Uninitialized;
    if (frames > max_frames_) return kAudioUnitErr_TooManyFramesToProcess;
    if (bus != 0 || io->mNumberBuffers != 2 || input_.inputProc == nullptr) return kAudio_ParamError;
    if (OSStatus s = pull(input_, 0, in_, frames, ts); s != noErr) return s;
    for (UInt32 c = 0; c < 2; ++c) {
      auto* out = static_cast<float*>(io->mBuffers[c].mData);
      auto& state = state_[c];
      for (UInt32 i = 0; i < frames; ++i) {
        float x = in_[c][i];
        for (std::size_t stage = 0; stage < kStages; ++stage) {  // transposed direct form II
          const Biquad& f = filters_[stage];
          const float y = f.b0 * x + state[stage].s1;
          state[stage].s1 = f.b1 * x - f.a1 * y + state[stage].s2;
          state[stage].s2 = f.b2 * x - f.a2 * y;
          x = y;
        }
        out[i] = x;
      }
      io->mBuffers[c].mDataByteSize = frames * 4;
    }
    return noErr;
  }

 private:
  static constexpr std::size_t kBands = 31;
  static constexpr std::size_t kPasses = 2;
  static constexpr std::size_t kStages = kBands * kPasses;
  struct Biquad {
    float b0, b1, b2, a1, a2;
  };
  struct State {
    float s1, s2;
  };
  std::array<Biquad, kStages> filters_{};
  std::array<std::array<State, kStages>, 2> state_{};
  std::vector<std::vector<float>> in_;
};

// ---- A component that cannot be opened -----------------------------------------------------------

class OpenFails final : public Unit {
 public:
  OSStatus open(AudioComponentInstance) override { return kAudioUnitErr_FailedInitialization; }
};

template <typename T, typename... Args>
AudioComponentPlugInInterface* make(Args... args) {
  return (new T(args...))->interface();
}

constexpr OSType fourcc(const char (&s)[5]) {
  return (OSType(s[0]) << 24) | (OSType(s[1]) << 16) | (OSType(s[2]) << 8) | OSType(s[3]);
}

}  // namespace

#if defined(UNITS_GAIN)
EXPORT AudioComponentPlugInInterface* VeltGainDelayFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("GnDl"), View::kDrawn, false);
}
// Registers the Gain Delay description with a factory of its own: the registry must refuse it.
EXPORT AudioComponentPlugInInterface* VeltImpostorFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("GnDl"), View::kNone, false);
}
#elif defined(UNITS_XEMBED_VIEW)
EXPORT AudioComponentPlugInInterface* VeltXEmbedViewFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("XeVw"), View::kXEmbed, false);
}
#endif

#if defined(UNITS_GAIN) || defined(UNITS_XEMBED_VIEW)
// The editor view: an X11 child window at most 640 x 480 whose background is a row of coloured bars, so
// the server draws it without the view handling any event. It maps itself, or asks its embedder to.
namespace {
void release_view(AudioUnitX11View* view) {
  XDestroyWindow(static_cast<Display*>(view->context), view->window);
  delete view;
}

AudioUnitX11View* make_view(void* display, unsigned long parent, UInt32 width, UInt32 height, bool waits_for_embedder) {
  auto* d = static_cast<Display*>(display);
  XWindowAttributes area{};
  if (d == nullptr || parent == 0 || !XGetWindowAttributes(d, parent, &area)) return nullptr;
  width = std::clamp<UInt32>(width, 1, 640);
  height = std::clamp<UInt32>(height, 1, 480);
  Window w = XCreateSimpleWindow(d, parent, 0, 0, width, height, 0, 0, 0x303040);
  Pixmap bars = XCreatePixmap(d, w, width, height, static_cast<unsigned>(area.depth));
  GC gc = XCreateGC(d, bars, 0, nullptr);
  constexpr UInt32 kBars = 32;
  for (UInt32 i = 0; i < kBars; ++i) {
    XSetForeground(d, gc, (i * 8u) << 16 | (255u - i * 8u) << 8 | 0x60u);
    XFillRectangle(d, bars, gc, static_cast<int>(i * width / kBars), 0, width / kBars + 1, height);
  }
  XFreeGC(d, gc);
  XSetWindowBackgroundPixmap(d, w, bars);
  XFreePixmap(d, bars);  // the window keeps its background
  if (waits_for_embedder) {
    const Atom info = XInternAtom(d, "_XEMBED_INFO", False);
    const long value[2] = {0, 1};  // protocol version 0, XEMBED_MAPPED
    XChangeProperty(d, w, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 2);
  } else {
    XMapWindow(d, w);
  }
  return new AudioUnitX11View{w, width, height, d, &release_view};
}
}  // namespace

EXPORT AudioUnitX11View* VeltGainDelayView(AudioUnit, void* display, unsigned long parent, UInt32 width, UInt32 height) {
  return make_view(display, parent, width, height, false);
}
EXPORT AudioUnitX11View* VeltGainDelayXEmbedView(AudioUnit, void* display, unsigned long parent, UInt32 width,
                                                 UInt32 height) {
  return make_view(display, parent, width, height, true);
}
#endif

#if defined(UNITS_PAIR)
EXPORT AudioComponentPlugInInterface* VeltPairAFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("PrA1"), View::kNone, false);
}
EXPORT AudioComponentPlugInInterface* VeltPairBFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aumf"), fourcc("PrB2"), View::kNone, true);
}
#elif defined(UNITS_SYNTH)
EXPORT AudioComponentPlugInInterface* VeltSynthFactory(const AudioComponentDescription*) { return make<Synth>(); }
#elif defined(UNITS_OPEN_FAILS)
EXPORT AudioComponentPlugInInterface* VeltOpenFailsFactory(const AudioComponentDescription*) { return make<OpenFails>(); }
#elif defined(UNITS_BAD_VIEWS)
EXPORT AudioComponentPlugInInterface* VeltShortViewFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("BvSh"), View::kShort, false);
}
EXPORT AudioComponentPlugInInterface* VeltUnreadableViewFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("BvRd"), View::kUnreadable, false);
}
EXPORT AudioComponentPlugInInterface* VeltEmptyFactoryViewFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("BvEm"), View::kEmptyFactory, false);
}
EXPORT AudioComponentPlugInInterface* VeltMissingLibraryViewFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("BvLb"), View::kMissingLibrary, false);
}
EXPORT AudioComponentPlugInInterface* VeltMissingFactoryViewFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("BvFn"), View::kMissingFactory, false);
}
EXPORT AudioComponentPlugInInterface* VeltNullViewFactory(const AudioComponentDescription*) {
  return make<GainDelay>(fourcc("aufx"), fourcc("BvNl"), View::kNullView, false);
}
EXPORT AudioUnitX11View* VeltNullView(AudioUnit, void*, unsigned long, UInt32, UInt32) { return nullptr; }
#elif defined(UNITS_NAN_UNTIL_RESET)
EXPORT AudioComponentPlugInInterface* VeltNanUntilResetFactory(const AudioComponentDescription*) {
  return make<NanUntilReset>();
}
#elif defined(UNITS_EQUALISER_LOAD)
EXPORT AudioComponentPlugInInterface* VeltEqualiserLoadFactory(const AudioComponentDescription*) {
  return make<EqualiserLoad>();
}
#elif defined(UNITS_SIDE_CHAIN)
EXPORT AudioComponentPlugInInterface* VeltSideChainDropsFactory(const AudioComponentDescription*) {
  return make<SideChain>(SideChain::kDropsBus);
}
EXPORT AudioComponentPlugInInterface* VeltSideChainKeepsFactory(const AudioComponentDescription*) {
  return make<SideChain>(SideChain::kKeepsBus);
}
EXPORT AudioComponentPlugInInterface* VeltSideChainDeafFactory(const AudioComponentDescription*) {
  return make<SideChain>(SideChain::kKeepsBusDeaf);
}
#endif
