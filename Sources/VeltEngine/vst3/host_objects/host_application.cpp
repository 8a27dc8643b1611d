#include "vst3/host_objects/host_application.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "vst3/host_objects/host_attribute_list.h"
#include "vst3/host_objects/host_message.h"

namespace mosk::vst3host {

using namespace Steinberg;

const TUID& HostApplication::interface_iid() { return Vst::IHostApplication_iid; }

tresult PLUGIN_API HostApplication::getName(Vst::String128 name) {
  if (name == nullptr) return kResultOk;
  static constexpr char16_t kHostName[] = u"mosk";
  for (std::size_t i = 0; i < sizeof(kHostName) / sizeof(kHostName[0]); ++i) name[i] = kHostName[i];
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (same_iid(cid, Vst::IMessage_iid) && same_iid(iid, Vst::IMessage_iid)) {
    *obj = static_cast<Vst::IMessage*>(new HostMessage(new HostAttributeList));
    return kResultOk;
  }
  if (same_iid(cid, Vst::IAttributeList_iid) && same_iid(iid, Vst::IAttributeList_iid)) {
    *obj = static_cast<Vst::IAttributeList*>(new HostAttributeList);
    return kResultOk;
  }
  *obj = nullptr;
  return kResultFalse;
}

}  // namespace mosk::vst3host
