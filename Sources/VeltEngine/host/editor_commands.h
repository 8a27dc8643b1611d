// The editor commands and what the tick, remove-slot and exit share with them: opening a slot's
// editor window with the plug-in's own view (or the generic controls) under the header bar, closing
// it, updating the header, switching the generic controls. Main thread only.
#pragma once

#include "host/host.h"
#include "host/json_fields.h"

namespace velt::engine {

void cmdOpenEditor(Host& host, const Json& command);
void cmdCloseEditor(Host& host, const Json& command);
void cmdUpdateEditor(Host& host, const Json& command);
void cmdSetGeneric(Host& host, const Json& command);

// Detaches the plug-in's view, ends the window and forgets the header and generic views. Sends
// nothing.
void endEditor(Slot& slot);

}  // namespace velt::engine
