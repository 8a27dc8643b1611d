// SIGINT and SIGTERM while velt-drive works: the handler only notes the signal; the work in progress
// sees it, stops, and everything is released on the way out (the shared block unlinked, the engine
// stopped, a partial output removed). Caught for every subcommand, before it starts.
#pragma once

#include <string>

namespace velt::drive {

void catch_interruptions();
// The signal caught so far, 0 when none.
int interruption();
// "interrupted by SIGINT" (or SIGTERM), for the signal caught.
std::string interrupted_text();

}  // namespace velt::drive
