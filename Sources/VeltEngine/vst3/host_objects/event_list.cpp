#include "vst3/host_objects/event_list.h"

namespace mosk::vst3host {

using namespace Steinberg;

const TUID& EventList::interface_iid() { return Vst::IEventList_iid; }

int32 PLUGIN_API EventList::getEventCount() { return static_cast<int32>(events_.size()); }

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& e) {
  if (index < 0 || static_cast<std::size_t>(index) >= events_.size()) return kResultFalse;
  e = events_[static_cast<std::size_t>(index)];
  return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& e) {
  events_.push_back(e);
  return kResultOk;
}

void EventList::reserve(std::size_t capacity) { events_.reserve(capacity); }

void EventList::clear_RT() { events_.clear(); }

bool EventList::add_reserved_RT(const Vst::Event& e) {
  if (events_.size() >= events_.capacity()) return false;
  events_.push_back(e);
  return true;
}

}  // namespace mosk::vst3host
