// The read-only questions about a loaded VST3 bundle: its classes, the instantiated plug-in's identity,
// buses, editor and capabilities. Main thread.
#include "adapter_support/category.h"
#include "vst3/vst3_impl.h"
#include "platform/thread_role.h"

namespace mosk {

using namespace Steinberg;

namespace {

std::string identity_category(const std::string& subcategories) {
  if (subcategories.find("Instrument") != std::string::npos) return "instrument";
  if (subcategories.find("Fx") != std::string::npos) return "effect";
  if (subcategories.find("Analyzer") != std::string::npos) return "analyzer";
  return "unknown";
}

}  // namespace

bool Vst3Adapter::isMultiPlugin() const {
  thread_role::expect_main();
  return impl_->classes.size() > 1;
}

std::vector<BundlePluginRef> Vst3Adapter::enumerate() const {
  thread_role::expect_main();
  std::vector<BundlePluginRef> refs;
  refs.reserve(impl_->classes.size());
  for (const vst3host::EffectClass& effect : impl_->classes) {
    refs.push_back({effect.uid, effect.name, effect.vendor, category_from_tags(effect.subcategories)});
  }
  return refs;
}

PluginIdentity Vst3Adapter::identity() const {
  thread_role::expect_main();
  const vst3host::EffectClass* effect = impl_->selectedClass();
  if (effect == nullptr) return {};
  return {effect->uid, effect->name, effect->vendor, effect->version, "vst3", identity_category(effect->subcategories)};
}

AudioInfo Vst3Adapter::audioInfo() const {
  thread_role::expect_main();
  AudioInfo info;
  impl_->countBuses(Vst::kInput, info.input_buses, info.input_channels);
  impl_->countBuses(Vst::kOutput, info.output_buses, info.output_channels);
  return info;
}

EditorInfo Vst3Adapter::editorInfo() const {
  thread_role::expect_main();
  EditorInfo info;
  info.availability = Availability::UNSUPPORTED;
  if (!impl_->controller) return info;
  IPtr<IPlugView> view = owned(impl_->controller->createView(Vst::ViewType::kEditor));
  if (!view) return info;
  info.availability = Availability::SUPPORTED;
  ViewRect rect{};
  if (view->getSize(&rect) == kResultOk) {
    info.width = static_cast<std::uint32_t>(rect.right - rect.left);
    info.height = static_cast<std::uint32_t>(rect.bottom - rect.top);
  }
  info.resizable = view->canResize() == kResultTrue;
  return info;
}

Capabilities Vst3Adapter::capabilities() const {
  thread_role::expect_main();
  Capabilities caps;
  caps.editor = editorInfo().availability == Availability::SUPPORTED ? Availability::SUPPORTED : Availability::UNSUPPORTED;
  if (!impl_->component) {
    caps.note_input = Availability::UNKNOWN;
    caps.state = Availability::UNKNOWN;
    return caps;
  }
  caps.note_input = impl_->component->getBusCount(Vst::kEvent, Vst::kInput) >= 1 ? Availability::SUPPORTED
                                                                                  : Availability::UNSUPPORTED;
  caps.state = Availability::SUPPORTED;
  return caps;
}

}  // namespace mosk
