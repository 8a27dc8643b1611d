// "scan": the plug-in scan runs on a thread of its own while the main loop goes on serving commands,
// ticks and windows; its result comes back through the main loop as one "scan-result" event. One
// scan at a time. Main thread, except the scan itself.
#pragma once

#include "host/host.h"
#include "host/json_fields.h"

namespace velt::engine {

void cmdScan(Host& host, const Json& command);

// Stops a running scan (its worker is killed) and waits for its thread; no result is sent.
void stopScan(Host& host);

}  // namespace velt::engine
