// LiveComponentHandler: the controller's component handler. Parameter edits the controller performs go
// into the adapter's ParamEditRing for the processor's next block; a latency change is marked for the
// main thread to pick up.
//
// Threads: beginEdit/performEdit/endEdit come from the main thread (the ring's producer side);
// restartComponent may come from any thread; take_latency_changed runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {
struct ParamEditRing;
}

namespace mosk {

class LiveComponentHandler final
    : public vst3host::RefCounted<LiveComponentHandler, Steinberg::Vst::IComponentHandler> {
 public:
  static const Steinberg::TUID& interface_iid();

  // ring is not owned; it outlives the handler's use by the plug-in (both belong to the adapter).
  explicit LiveComponentHandler(vst3host::ParamEditRing* ring);

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  // Main thread: whether a latency change was reported since the previous call; clears the mark.
  bool take_latency_changed();

  std::atomic<std::uint8_t> latency_changed{0};

 private:
  friend class vst3host::RefCounted<LiveComponentHandler, Steinberg::Vst::IComponentHandler>;
  ~LiveComponentHandler() = default;

  vst3host::ParamEditRing* ring_;
};

}  // namespace mosk
