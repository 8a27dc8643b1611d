#include "vst3/host_objects/live_component_handler.h"

#include "vst3/host_objects/param_edit_ring.h"

namespace mosk {

using namespace Steinberg;

const TUID& LiveComponentHandler::interface_iid() { return Vst::IComponentHandler_iid; }

LiveComponentHandler::LiveComponentHandler(vst3host::ParamEditRing* ring) : ring_(ring) {}

tresult PLUGIN_API LiveComponentHandler::beginEdit(Vst::ParamID) { return kResultOk; }

tresult PLUGIN_API LiveComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) {
  // A full ring drops the edit; the controller still holds the value.
  if (ring_ != nullptr) ring_->push(id, valueNormalized);
  return kResultOk;
}

tresult PLUGIN_API LiveComponentHandler::endEdit(Vst::ParamID) { return kResultOk; }

tresult PLUGIN_API LiveComponentHandler::restartComponent(int32 flags) {
  if ((flags & Vst::kLatencyChanged) != 0) latency_changed.store(1, std::memory_order_release);
  return kResultOk;
}

bool LiveComponentHandler::take_latency_changed() {
  return latency_changed.exchange(0, std::memory_order_acq_rel) == 1;
}

}  // namespace mosk
