// ParamEditRing: the queue that carries parameter edits from the main thread to the consumer (the
// audio thread while a live session runs, the main thread's state capture otherwise). One producer,
// one consumer, 1024 entries; a full ring drops the edit and callers do not report it.
#pragma once

#include <pluginterfaces/vst/vsttypes.h>

#include "adapter_support/spsc_ring.h"

namespace mosk::vst3host {

struct ParamEdit {
  Steinberg::Vst::ParamID id = 0;
  double value = 0.0;
};

struct ParamEditRing : SpscRing<ParamEdit, 1024> {
  using Entry = ParamEdit;
  using SpscRing::push;
  // Real-time: the producer side.
  bool push(Steinberg::Vst::ParamID id, double value) { return push(ParamEdit{id, value}); }
};

}  // namespace mosk::vst3host
