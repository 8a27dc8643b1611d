// The editor commands. Editor windows do not exist yet: no slot ever holds a window, so
// "open-editor" cannot create one and the others find no window to act on.
// Main thread only.
#pragma once

#include "host/host.h"
#include "host/json_fields.h"

namespace velt::engine {

void cmdOpenEditor(Host& host, const Json& command);
void cmdCloseEditor(Host& host, const Json& command);
void cmdUpdateEditor(Host& host, const Json& command);
void cmdSetGeneric(Host& host, const Json& command);

}  // namespace velt::engine
