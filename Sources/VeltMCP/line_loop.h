// The program's main loop: lines in on one descriptor, response lines out on another.
#pragma once

#include "protocol.h"

namespace velt::mcp {

// Answers every line read from `input` in arrival order until end of input. Returns the exit status, 0.
int runLineLoop(Server& server, int input, int output);

}  // namespace velt::mcp
