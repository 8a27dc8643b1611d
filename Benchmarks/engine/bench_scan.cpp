// The plug-in scan: "scan" of the 34 zam bundles (17 VST3, 17 CLAP), each examined in a worker process,
// against loading and listing the same bundles one after the other inside this process. The difference,
// per bundle, is what a worker costs (process start, engine start without GUI, output); it is printed
// against the floor of starting a bare process (/bin/true), measured in the same run.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "adapter.h"
#include "bench_stats.h"
#include "engine_client.h"
#include "shim.h"
#include "spawn_process.h"

namespace {

namespace fs = std::filesystem;
using namespace velt;

constexpr int kRounds = 5;
constexpr double kGoalMs = 5.0;

const fs::path kZam = fs::path(VELT_TRIXIE_ROOT) / "usr" / "lib";

std::vector<fs::path> zam_bundles() {
  std::vector<fs::path> bundles;
  for (const char* format : {"vst3", "clap"}) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(kZam / format)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    bundles.insert(bundles.end(), found.begin(), found.end());
  }
  return bundles;
}

// One engine's "scan" of a home whose .vst3 folder is the zam VST3 folder, with CLAP_PATH the zam CLAP
// folder: nanoseconds from the command to the result, and the number of plug-ins it listed.
std::optional<std::pair<std::uint64_t, std::size_t>> timed_scan(const fs::path& home) {
  auto engine = client::EngineProcess::start(client::default_engine_path(),
                                            {"HOME=" + home.string(), "CLAP_PATH=" + (kZam / "clap").string()});
  if (!engine || !engine->wait_event("ready")) return std::nullopt;
  const std::uint64_t t0 = velt_now_ns();
  engine->send({{"cmd", "scan"}});
  const auto result = engine->wait_event("scan-result", client::Millis(600000));
  const std::uint64_t t1 = velt_now_ns();
  if (!result) return std::nullopt;
  return std::make_pair(t1 - t0, result->value("plugins", client::Json::array()).size());
}

// Loading and listing every bundle here, as a worker does: nanoseconds, and the plug-ins listed.
std::pair<std::uint64_t, std::size_t> timed_loads(const std::vector<fs::path>& bundles) {
  std::size_t listed = 0;
  const std::uint64_t t0 = velt_now_ns();
  for (const fs::path& bundle : bundles) {
    auto adapter = mosk::make_adapter(bundle.string());
    if (!adapter) continue;
    const mosk::LoadStatus loaded = (*adapter)->load(bundle.string(), "");
    if (!loaded.ok && !(*adapter)->isMultiPlugin()) continue;
    listed += (*adapter)->enumerate().size();
    (void)(*adapter)->discovers_presets();
  }
  return {velt_now_ns() - t0, listed};
}

std::optional<std::uint64_t> bare_process_start() {
  const std::uint64_t t0 = velt_now_ns();
  const auto pid = spawn_process("/bin/true");
  if (!pid) return std::nullopt;
  const auto status = wait_for_exit(*pid);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return velt_now_ns() - t0;
}

}  // namespace

int main() {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::vector<fs::path> bundles = zam_bundles();
  if (bundles.size() != 34) return std::fprintf(stderr, "expected 34 zam bundles, found %zu\n", bundles.size()), 1;

  char pattern[] = "/tmp/velt-bench-scan-XXXXXX";
  if (!::mkdtemp(pattern)) return std::perror("mkdtemp"), 1;
  const fs::path home = pattern;
  fs::create_directory_symlink(kZam / "vst3", home / ".vst3");

  std::vector<std::uint64_t> scan_ns, load_ns, floor_ns, overhead_ns;
  std::size_t scanned = 0, loaded = 0;
  for (int round = 0; round < kRounds + 1; ++round) {  // round 0 warms the file cache and is not counted
    const auto scan = timed_scan(home);
    if (!scan) return std::fprintf(stderr, "the engine's scan failed\n"), 1;
    const auto loads = timed_loads(bundles);
    for (std::size_t i = 0; i < bundles.size(); ++i)
      if (auto start = bare_process_start(); start && round > 0) floor_ns.push_back(*start);
    if (round == 0) continue;
    scan_ns.push_back(scan->first);
    load_ns.push_back(loads.first);
    scanned = scan->second;
    loaded = loads.second;
    const std::int64_t difference = static_cast<std::int64_t>(scan->first) - static_cast<std::int64_t>(loads.first);
    overhead_ns.push_back(static_cast<std::uint64_t>(std::max<std::int64_t>(difference, 0)) / bundles.size());
  }
  fs::remove_all(home);

  const auto floor = bench::summarize(floor_ns);
  const auto overhead = bench::summarize(overhead_ns);
  bench::print_header("Plug-in scan of the 34 zam bundles (17 VST3 + 17 CLAP), no display");
  bench::print_row("/bin/true: start to exit (floor)", floor, 1e6, "ms");
  bench::print_row("scan: one worker per bundle", bench::summarize(scan_ns), 1e6, "ms");
  bench::print_row("load and list them all in this process", bench::summarize(load_ns), 1e6, "ms");
  bench::print_row("worker overhead per bundle", overhead, 1e6, "ms");
  std::printf("  plug-ins listed: %zu by the scan, %zu in this process\n", scanned, loaded);
  std::printf("  %-44s %9.2f ms goal <= %.0f ms: %s\n", "worker overhead per bundle, median", overhead.median_ns / 1e6,
              kGoalMs, overhead.median_ns <= kGoalMs * 1e6 ? "met" : "NOT met");
  std::printf("  %-44s %9.2f x a bare process start\n", "worker overhead / floor, median",
              floor.median_ns > 0 ? overhead.median_ns / floor.median_ns : 0.0);
  return 0;
}
