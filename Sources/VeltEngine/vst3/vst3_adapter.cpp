// Vst3Adapter: lifetime of the implementation object, and the operations that forward to live
// processing (vst3/live_processing.h). The other operations live in files by role: module_loading,
// plugin_info, parameters, programs, state, preset_list.
#include "vst3/vst3_adapter.h"

#include <cstdlib>

#include "vst3/vst3_impl.h"

namespace mosk {

Vst3Adapter::Vst3Adapter() : impl_(std::make_unique<Impl>()) {}

// The engine has stopped live processing and detached the editor before; Impl's destructor unloads.
Vst3Adapter::~Vst3Adapter() = default;

EditorAttachResult Vst3Adapter::editor_attach(gui::LiveWindow*) {
  EditorAttachResult result;
  result.error = make_error(ExitCode::CAPABILITY_UNSUPPORTED, "VST3 editors are not available in this build.", {},
                            ErrorScope::CAPABILITY);
  return result;
}

void Vst3Adapter::editor_detach() {}

// Live processing arrives with vst3/live_processing.cpp; until then a live session is refused.
LiveStartResult Vst3Adapter::live_prepare(std::uint32_t, std::uint32_t) {
  LiveStartResult result;
  result.error = make_error(ExitCode::RENDER_FAILED, "VST3 live processing is not available in this build yet.");
  return result;
}

bool Vst3Adapter::live_process(const float* const*, float* const*, std::uint32_t, const LiveMidiEvent*,
                               std::uint32_t) {
  return false;
}

void Vst3Adapter::live_stop() {}

double Vst3Adapter::live_latency() const { return 0.0; }

bool Vst3Adapter::live_latency_changed() { return false; }

std::optional<Error> Vst3Adapter::live_set_parameter(const std::string& id, double normalized) {
  if (!impl_->controller) return make_error(ExitCode::PLUGIN_STATE_FAILED, "No VST3 controller.");
  const auto param = static_cast<Steinberg::Vst::ParamID>(std::strtoul(id.c_str(), nullptr, 10));
  impl_->controller->setParamNormalized(param, normalized);
  if (impl_->handler) impl_->edit_ring.push(param, normalized);
  return std::nullopt;
}

}  // namespace mosk
