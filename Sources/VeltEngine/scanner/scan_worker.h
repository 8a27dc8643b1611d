// Examining one VST3 or CLAP bundle in a worker process: the engine's own executable started with
// `--scan-one <path>`, its standard output a pipe to us, bounded in time. A worker that hangs or
// crashes costs its bundle and at most the time budget, never the engine.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "scanner/scanned_plugin.h"

namespace velt {

// A worker is waited for in steps of 100 ms, 200 of them at most: 20 seconds.
inline constexpr std::chrono::milliseconds kScanWaitStep{100};
inline constexpr int kScanWaitBudget = 200;

// The budget in waits: kScanWaitBudget, or a smaller number from the environment variable
// VELT_SCAN_WAIT_BUDGET. That variable exists for tests only, which thereby wait less for a hang.
int scan_wait_budget();

// Runs one worker for `bundle_path` and returns the records it printed. Nothing when the pipe or the
// process cannot be made, the worker crashes, exits with a status other than 0, prints more than
// 16 MiB, or has not finished after `budget` waits (it is then killed with SIGKILL). A stop request
// ends the wait early in the same way.
std::vector<ScannedPlugin> run_scan_worker(const std::string& exe_path, const std::string& bundle_path, int budget,
                                           std::stop_token stop = {});

}  // namespace velt
