// Velt's diagnostics: one line each on standard error, after a UTC time stamp to the millisecond.
// There is no log file; whoever started Velt keeps standard error if they want it.
#pragma once

#include <string_view>

namespace velt::app {

// Writes "2026-12-17 01:40:02.345 TEXT\n" in one write, so lines from several threads never mix.
// Not for the audio thread.
void diagnose(std::string_view text);

}  // namespace velt::app
