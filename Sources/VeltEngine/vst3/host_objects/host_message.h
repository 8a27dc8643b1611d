// HostMessage: a message a component and its controller exchange through their connection points,
// made on the plug-in's request by HostApplication::createInstance. It owns one reference to its
// attribute list and releases it when the message is deleted. Main thread.
#pragma once

#include <string>

#include <pluginterfaces/vst/ivstmessage.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

class HostAttributeList;

class HostMessage final : public RefCounted<HostMessage, Steinberg::Vst::IMessage> {
 public:
  static const Steinberg::TUID& interface_iid();

  // Takes over the caller's reference to attributes (must not be null).
  explicit HostMessage(HostAttributeList* attributes);

  Steinberg::FIDString PLUGIN_API getMessageID() override;
  void PLUGIN_API setMessageID(Steinberg::FIDString id) override;
  Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override;

 private:
  friend class RefCounted<HostMessage, Steinberg::Vst::IMessage>;
  ~HostMessage();

  std::string message_id_;
  HostAttributeList* attributes_;  // one reference owned
};

}  // namespace mosk::vst3host
