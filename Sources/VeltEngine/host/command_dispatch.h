// One line of the control channel to one command handler. Main thread only.
#pragma once

#include <string_view>

#include "host/host.h"

namespace velt::engine {

// Parses `line` and runs the command it names. Empty lines, broken JSON and JSON that is not an
// object are dropped without an answer; an unknown command name answers the "protocol" error.
void handle_line(Host& host, std::string_view line);

}  // namespace velt::engine
