// The private state of one Vst3Adapter: the module, the class factory, the plug-in objects made from it
// and the live-processing fields. One owner (the adapter), released in the fixed order of unload().
//
// Threads: everything belongs to the main thread, except the live fields (live_changes, live_events,
// the bus buffers and their channel tables, sample_position) and the consumer side of
// edit_ring, which the audio thread uses between live_prepare and live_stop.
//
// States: empty (no module) -> listing (module, factory and classes; selected = -1) -> instantiated
// (selected >= 0, component present; controller and processor optional). The controller takes one of
// three forms: none; separate (made by the factory, initialised, connected when both sides offer
// connection points, terminated at unload); or the component itself (never initialised, terminated or
// connected on its own).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "adapter_support/live_channels.h"
#include "adapter_support/shared_module.h"
#include "error.h"
#include "vst3/host_objects/event_list.h"
#include "vst3/host_objects/host_application.h"
#include "vst3/host_objects/live_component_handler.h"
#include "vst3/host_objects/param_edit_ring.h"
#include "vst3/host_objects/parameter_changes.h"
#include "vst3/host_objects/plug_frame.h"
#include "vst3/vst3_adapter.h"

namespace mosk {

namespace gui {
class LiveWindow;
}

namespace vst3host {

// One audio-effect class of the factory.
struct EffectClass {
  Steinberg::TUID cid = {};
  std::string uid;  // the 16 cid bytes in stored order as 32 upper-case hexadecimal digits
  std::string name;
  std::string vendor;          // the class's own vendor, else the factory's
  std::string version;         // empty without IPluginFactory2 or 3
  std::string subcategories;   // e.g. "Fx|Delay"; empty without IPluginFactory2 or 3
};

// True when a and b have the same length and are equal byte for byte after tolower.
bool hex_equal_ci(const std::string& a, const std::string& b);

}  // namespace vst3host

struct Vst3Adapter::Impl {
  SharedModule module;  // entered (ModuleEntry) once for all adapters of the same file; released last
  Steinberg::IPtr<Steinberg::IPluginFactory> factory;
  Steinberg::IPtr<Steinberg::IPluginFactory2> factory2;    // may be null
  Steinberg::IPtr<Steinberg::IPluginFactory3> factory3;    // may be null
  Steinberg::IPtr<Steinberg::Vst::IComponent> component;
  Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;  // may be null
  Steinberg::IPtr<Steinberg::Vst::IEditController> controller;  // may be null
  Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> component_cp;
  Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controller_cp;
  Steinberg::IPtr<vst3host::HostApplication> host_app;
  Steinberg::IPtr<Steinberg::IPlugView> view;               // the attached editor view
  Steinberg::IPtr<PlugFrame> plug_frame;                    // frame of the attached view
  gui::LiveWindow* window = nullptr;                         // not owned
  Steinberg::IPtr<LiveComponentHandler> handler;            // may be null
  // Live fields (audio thread between live_prepare and live_stop).
  Steinberg::IPtr<vst3host::ParameterChanges> live_changes;
  Steinberg::IPtr<vst3host::EventList> live_events;
  Steinberg::IPtr<vst3host::ParameterChanges> live_output_changes;  // the plug-in's own reports; not read
  std::int64_t sample_position = 0;
  double sample_rate = 0.0;
  std::uint32_t seen_latency_samples = 0;  // the processor's latency when the engine last looked
  std::vector<vst3host::EffectClass> classes;  // audio-effect classes in factory order
  std::vector<Steinberg::Vst::AudioBusBuffers> input_buffers;
  std::vector<Steinberg::Vst::AudioBusBuffers> output_buffers;
  LiveChannels channels;  // what the bus buffers point at; zeroed scratch for the buses other than bus 0
  vst3host::ParamEditRing edit_ring;
  // Values the host set that the processor has not been handed yet, in the order set (main thread).
  // Some plug-ins report a value only once their processor has it; until then the listing shows these.
  struct PendingValue {
    Steinberg::Vst::ParamID id = 0;
    double value = 0.0;
    std::uint64_t position = 0;  // the ring's pushed count with this edit in it
  };
  std::vector<PendingValue> pending_values;
  std::int32_t selected = -1;  // index into classes of the instantiated class
  std::uint32_t main_in_channels = 0;
  std::uint32_t main_out_channels = 0;
  Steinberg::PFactoryInfo factory_info{};
  std::atomic<std::uint64_t> applied_edits{0};  // ring read position delivered by the audio thread
  bool component_initialized = false;
  bool controller_separate = false;     // the controller was made by the factory
  bool controller_initialized = false;  // and initialised by us
  bool live_active = false;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  // Loading steps, main thread. Each failure has already unloaded everything.
  std::optional<Error> openBundle(const std::string& path);
  std::optional<Error> enumerateClasses();
  std::optional<Error> instantiateSelected(std::int32_t index);
  // Releases everything in the fixed order; safe on a partly loaded or empty adapter.
  void unload();
  // Audio buses of the component in one direction (Steinberg::Vst::BusDirections).
  void countBuses(Steinberg::Vst::BusDirection direction, std::uint32_t& buses, std::uint32_t& channels) const;

  const vst3host::EffectClass* selectedClass() const;
};

}  // namespace mosk
