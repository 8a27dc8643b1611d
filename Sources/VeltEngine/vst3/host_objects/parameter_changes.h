// ParameterChanges: the parameter changes passed to IAudioProcessor::process.
//
// Made with a pool of N queues (one reserved point each), it never allocates while being filled: the
// live session uses a pool of 1024 and fills it on the audio thread, and a parameter beyond the pool
// gets -1 and null. Made with N = 0 it creates queues on demand (state capture, main thread).
#pragma once

#include <cstdint>
#include <vector>

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

class ParamValueQueue;

class ParameterChanges final : public RefCounted<ParameterChanges, Steinberg::Vst::IParameterChanges> {
 public:
  static const Steinberg::TUID& interface_iid();

  // The pool size of the live session's changes.
  static constexpr std::int32_t kLivePoolSize = 1024;

  explicit ParameterChanges(std::int32_t pool_size);

  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

  // Host side. Empties the active list; pool queues are kept for reuse, on-demand queues are released.
  // Real-time: in pool mode (the live session's use).
  void clear();

 private:
  friend class RefCounted<ParameterChanges, Steinberg::Vst::IParameterChanges>;
  ~ParameterChanges();

  std::vector<ParamValueQueue*> active_;  // queues in use, in order of first addition
  std::vector<ParamValueQueue*> pool_;    // preallocated queues (one reference each); empty when on demand
};

}  // namespace mosk::vst3host
