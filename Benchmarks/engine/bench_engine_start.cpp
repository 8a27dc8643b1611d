// Start-up: velt-engine from process start to its ready event with no display, and the scan worker
// (velt-engine --scan-one PATH) from process start to its exit. A plain program (/bin/true) started
// the same way gives the floor of starting any process on this machine.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "child_process.h"
#include "engine_client.h"
#include "shim.h"

namespace {

using namespace velt;

constexpr int kRuns = 40;

}  // namespace

int main() {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::string engine_path = client::default_engine_path();
  const std::string plugin = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/ZamCompX2.clap";

  std::vector<std::uint64_t> ready_ns, scan_ns, floor_ns;
  bool scan_failed = false;  // a failed scan worker is reported once and not run again
  for (int run = 0; run < kRuns + 1; ++run) {  // run 0 warms the file cache and is not counted
    std::uint64_t t0 = velt_now_ns();
    auto engine = client::EngineProcess::start(engine_path);
    if (!engine) return std::fprintf(stderr, "%s\n", engine.error().c_str()), 1;
    if (!engine->wait_event("ready")) return std::fprintf(stderr, "no ready event from %s\n", engine_path.c_str()), 1;
    std::uint64_t t1 = velt_now_ns();
    engine->close_channel();
    if (engine->wait_exit() != 0) return std::fprintf(stderr, "the engine did not exit with 0\n"), 1;

    auto scan = scan_failed ? std::nullopt : bench::run_to_exit({engine_path, "--scan-one", plugin});
    scan_failed = !scan;
    auto floor = bench::run_to_exit({"/bin/true"});
    if (run == 0) continue;
    ready_ns.push_back(t1 - t0);
    if (scan) scan_ns.push_back(scan->ns);
    if (floor) floor_ns.push_back(floor->ns);
  }

  auto floor = bench::summarize(floor_ns);
  auto ready = bench::summarize(ready_ns);
  auto scan = bench::summarize(scan_ns);
  bench::print_header("Start-up, no display");
  bench::print_row("/bin/true: start to exit (floor)", floor, 1e6, "ms");
  bench::print_row("velt-engine: start to ready event", ready, 1e6, "ms");
  bench::print_row("velt-engine --scan-one ZamCompX2.clap: to exit", scan, 1e6, "ms");
  std::printf("  %-44s %9.2f ms goal <= 20 ms: %s\n", "engine start median", ready.median_ns / 1e6,
              ready.median_ns <= 20e6 ? "met" : "NOT met");
  std::printf("  %-44s %9.2f ms (median above the /bin/true floor)\n", "engine start beyond any process start",
              (ready.median_ns - floor.median_ns) / 1e6);
  if (scan_failed) {
    std::printf("  scan worker: velt-engine --scan-one %s failed (see its message above)\n", plugin.c_str());
    return 1;
  }
  std::printf("  %-44s %9.2f ms goal <= 20 ms: %s\n", "scan worker median", scan.median_ns / 1e6,
              scan.median_ns <= 20e6 ? "met" : "NOT met");
  return 0;
}
