// The parameter, state and preset commands. Each finds its slot and hands the slot's adapter to the
// command functions that answer it. Main thread only.
#pragma once

#include "host/host.h"
#include "host/json_fields.h"

namespace velt::engine {

void cmdListParams(Host& host, const Json& command);
void cmdSetParam(Host& host, const Json& command);
void cmdGetState(Host& host, const Json& command);
void cmdRestoreState(Host& host, const Json& command);
void cmdListPresets(Host& host, const Json& command);
void cmdLoadPreset(Host& host, const Json& command);

}  // namespace velt::engine
