// Operations on the slot list shared by the commands: finding a slot, publishing the list to the
// audio thread, making a slot live and reporting its latency. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace velt::engine {

// The first slot with `id`, or nullptr.
Slot* find_slot(Host& host, std::int32_t id);

// Publishes every live or failed slot, in slot-list order, as rt_chain. Waits for the audio
// thread's current period to end; from its return on, slots left out are out of the audio
// thread's reach.
void rebuildRTChain(Host& host);

// live_prepare at the prepared rate and max block. True when the plug-in runs 2-in/2-out; otherwise
// `error_text` says why and the slot is not live.
bool prepareSlot(Host& host, Slot& slot, std::string& error_text);

// Sends the latency event of a live slot; does nothing for a slot that is not live.
void reportLatency(Host& host, Slot& slot);

// Serves what the slot's plug-in asked to have done on the main thread (a CLAP plug-in's callback
// request, a parameter flush), whether or not its editor window is open and whatever it shows. Then sends the latency event when the plug-in said its latency changed.
void serveSlotRequests(Host& host, Slot& slot);

// Takes the slot out of the audio thread's reach and releases it (editor, live processing,
// adapter). The caller has already removed it from the slot list.
void release_slot(Host& host, std::unique_ptr<Slot> slot);

}  // namespace velt::engine
