// The commands that add, remove, order, bypass and re-route slots. Main thread only.
#pragma once

#include "host/host.h"
#include "host/json_fields.h"

namespace velt::engine {

void cmdAddSlot(Host& host, const Json& command);
void cmdRemoveSlot(Host& host, const Json& command);
void cmdSetOrder(Host& host, const Json& command);
void cmdSetBypass(Host& host, const Json& command);
void cmdSetRoute(Host& host, const Json& command);
// Reports at once the latency changes the tick would report next, then answers latency-polled: an app
// that waits for the answer between two periods learns in which period a plug-in changed its latency.
// The answer's "slots" hold every live slot's latency and tail in frames at the prepared rate,
// {"slot": id, "latency": frames, "tail": frames}, a tail without end as -1: what the plug-in goes
// on giving once its input fell silent, as it declares it.
void cmdPollLatency(Host& host, const Json& command);

}  // namespace velt::engine
