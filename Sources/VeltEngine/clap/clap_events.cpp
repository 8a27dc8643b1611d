// The event lists the host hands to process and to the parameter flush. Real-time: no
// allocation, no locks.
#include "clap/clap_impl.h"

namespace mosk {

namespace {

std::uint32_t in_events_size(const clap::clap_input_events* list) {
  const auto* events = static_cast<const clap_detail::EventList*>(list->ctx);
  return events ? events->count : 0;
}

const clap::clap_event_header* in_events_get(const clap::clap_input_events* list, std::uint32_t index) {
  const auto* events = static_cast<const clap_detail::EventList*>(list->ctx);
  if (!events || index >= events->count) return nullptr;
  return events->items[index];
}

// Accepts every event and keeps none.
bool out_events_try_push(const clap::clap_output_events*, const clap::clap_event_header*) { return true; }

constexpr clap::clap_output_events kDiscardingOutput = {nullptr, out_events_try_push};

}  // namespace

clap::clap_input_events make_input_events(const clap_detail::EventList& list) {
  return clap::clap_input_events{const_cast<clap_detail::EventList*>(&list), in_events_size, in_events_get};
}

const clap::clap_output_events* discarding_output_events() { return &kDiscardingOutput; }

clap::clap_event_param_value param_value_event(const clap_detail::ParamChange& change) {
  clap::clap_event_param_value event{};
  event.header = event_header(sizeof(clap::clap_event_param_value), clap::event_param_value);
  event.param_id = change.id;
  event.cookie = change.cookie;
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = change.plain_value;
  return event;
}

}  // namespace mosk
