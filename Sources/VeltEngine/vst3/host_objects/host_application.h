// HostApplication: the host context handed to IComponent::initialize and IEditController::initialize.
// It names the host ("mosk") and makes messages and attribute lists when the plug-in asks for them.
// Main thread.
#pragma once

#include <pluginterfaces/vst/ivsthostapplication.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

class HostApplication final : public RefCounted<HostApplication, Steinberg::Vst::IHostApplication> {
 public:
  static const Steinberg::TUID& interface_iid();

  HostApplication() = default;

  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

 private:
  friend class RefCounted<HostApplication, Steinberg::Vst::IHostApplication>;
  ~HostApplication() = default;
};

}  // namespace mosk::vst3host
