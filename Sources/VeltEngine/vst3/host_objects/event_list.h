// EventList: the note events passed to IAudioProcessor::process. Events are copied by value and kept in
// the order added; clearing keeps the storage so the audio thread refills it without allocating.
#pragma once

#include <cstddef>
#include <vector>

#include <pluginterfaces/vst/ivstevents.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

class EventList final : public RefCounted<EventList, Steinberg::Vst::IEventList> {
 public:
  static const Steinberg::TUID& interface_iid();

  EventList() = default;

  Steinberg::int32 PLUGIN_API getEventCount() override;
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
  // Appends a copy; grows without limit.
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

  // Host side. Main thread: makes room for capacity events.
  void reserve(std::size_t capacity);
  // Real-time: empties the list, keeping its storage.
  void clear_RT();
  // Real-time: appends a copy when the reserved storage has room; false (event dropped) when it is full.
  bool add_reserved_RT(const Steinberg::Vst::Event& e);

 private:
  friend class RefCounted<EventList, Steinberg::Vst::IEventList>;
  ~EventList() = default;

  std::vector<Steinberg::Vst::Event> events_;
};

}  // namespace mosk::vst3host
