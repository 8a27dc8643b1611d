// "prepare" and "unprepare": mapping the shared block, making slots live and starting and stopping
// the audio thread. Main thread only.
#pragma once

#include "host/host.h"
#include "host/json_fields.h"

namespace velt::engine {

void cmdPrepare(Host& host, const Json& command);
void cmdUnprepare(Host& host, const Json& command);

// Stops the audio thread, ends the activity, stops every live slot, frees the work buffers and
// unmaps the block. Sends nothing. Safe to call when not prepared.
void unprepare(Host& host);

}  // namespace velt::engine
