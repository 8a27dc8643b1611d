#include "vst3/host_objects/host_message.h"

#include "vst3/host_objects/host_attribute_list.h"

namespace mosk::vst3host {

using namespace Steinberg;

const TUID& HostMessage::interface_iid() { return Vst::IMessage_iid; }

HostMessage::HostMessage(HostAttributeList* attributes) : attributes_(attributes) {}

HostMessage::~HostMessage() { attributes_->release(); }

FIDString PLUGIN_API HostMessage::getMessageID() { return message_id_.c_str(); }

void PLUGIN_API HostMessage::setMessageID(FIDString id) { message_id_ = id != nullptr ? id : ""; }

Vst::IAttributeList* PLUGIN_API HostMessage::getAttributes() { return attributes_; }

}  // namespace mosk::vst3host
