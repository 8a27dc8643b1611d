// The scan worker: `velt-engine --scan-one <path>` loads one VST3 or CLAP bundle and prints what it
// holds, one line per plug-in, for the engine that started it (scan_worker.h reads the other end).
#pragma once

#include <string>

namespace velt {

// The worker's whole work; returns the process exit status (0: the lines were written, 1: nothing to
// list). Diagnostics go to standard error as "scan-one: <path>: <message>".
int scan_one_main(const std::string& path);

}  // namespace velt
