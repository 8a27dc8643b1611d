// Vst3Adapter: lifetime of the implementation object, and the operations that forward to live
// processing (vst3/live_processing.h). The other operations live in files by role: module_loading,
// plugin_info, parameters, programs, state, preset_list.
#include "vst3/vst3_adapter.h"

#include "vst3/live_processing.h"
#include "vst3/vst3_impl.h"
#include "platform/thread_role.h"

namespace mosk {

Vst3Adapter::Vst3Adapter() : impl_(std::make_unique<Impl>()) { thread_role::adopt_main(); }

// The engine has stopped live processing and detached the editor before; Impl's destructor unloads.
Vst3Adapter::~Vst3Adapter() { thread_role::expect_main(); }

// Live processing: vst3/live_processing.cpp.
LiveStartResult Vst3Adapter::live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) {
  thread_role::expect_main();
  return vst3live::live_prepare(*impl_, sample_rate, max_block);
}

// Real-time: audio thread only.
bool Vst3Adapter::live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                               const LiveMidiEvent* events, std::uint32_t event_count) {
  thread_role::expect_audio();
  return vst3live::live_process_RT(*impl_, inputs, outputs, frames, events, event_count);
}

// Real-time: audio thread only.
void Vst3Adapter::live_reset() {
  thread_role::expect_audio();
  vst3live::live_reset_RT(*impl_);
}

void Vst3Adapter::live_stop() {
  thread_role::expect_main();
  vst3live::live_stop(*impl_);
}

double Vst3Adapter::live_latency() const {
  thread_role::expect_main();
  return vst3live::live_latency(*impl_);
}

double Vst3Adapter::live_tail() const {
  thread_role::expect_main();
  return vst3live::live_tail(*impl_);
}

bool Vst3Adapter::live_latency_changed() {
  thread_role::expect_main();
  return vst3live::live_latency_changed(*impl_);
}

std::optional<Error> Vst3Adapter::live_set_parameter(const std::string& id, double normalized) {
  thread_role::expect_main();
  return vst3live::live_set_parameter(*impl_, id, normalized);
}

}  // namespace mosk
