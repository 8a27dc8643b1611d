// A soak run: a million periods of 64 frames through real zam plug-ins (CLAP and VST3) in one
// velt-engine, with a slot removed and another added every 10,000 periods and a parameter changed
// every 1,000. It reports the engine's resident memory along the run (it must stay flat), how many
// periods came back later than one period's length (against a floor: the same number of periods with
// no slot at all, in the same run), and that the engine is alive and ends cleanly. A round trip is
// the engine's own time for the period (which the engine writes into the block) plus the driver's
// wake-ups; on a loaded machine the driver, an ordinary thread, waits for a core while the engine's
// audio thread runs at real-time priority, so the engine's own late periods and the late round trips
// right after a command are shown apart.
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "block_layout.h"
#include "engine_client.h"
#include "shim.h"

namespace {

using namespace velt;
using client::Json;
using client::Millis;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 64;
constexpr std::uint64_t kPeriods = 1'000'000;
constexpr std::uint64_t kFloorPeriods = 100'000;
constexpr std::uint64_t kChurnEvery = 10'000;
constexpr std::uint64_t kParamEvery = 1'000;
constexpr std::uint64_t kMemoryEvery = 100'000;
constexpr std::uint64_t kPeriodNs = 1'000'000'000ull * kFrames / kRate;
// A late round trip this many periods after a command counts as near it.
constexpr std::uint64_t kNearCommand = 16;

const char* const kChurn[] = {"clap/ZamCompX2.clap", "vst3/ZamGateX2.vst3", "clap/ZaMaximX2.clap", "vst3/ZamCompX2.vst3"};

std::string plugin_path(const char* relative) { return std::string(VELT_TRIXIE_ROOT) + "/usr/lib/" + relative; }

// The engine's resident set in KiB, from /proc.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Sends a command and waits for the event `answer`; false when it did not come.
bool command(client::EngineProcess& engine, const Json& cmd, const char* answer) {
  return engine.send(cmd) && engine.wait_event(answer, Millis(30000)).has_value();
}

struct Lateness {
  std::vector<std::uint64_t> round_trip_ns;
  std::vector<std::uint64_t> engine_ns;  // the engine's own time for each period
  std::uint64_t late = 0;                // round trips longer than one period
  std::uint64_t engine_late = 0;         // periods the engine itself took longer than one period for
  std::uint64_t late_near_command = 0;   // late round trips within kNearCommand periods of a command
  std::uint64_t engine_late_near_command = 0;
  std::uint64_t bad_status = 0;
};

// Whether the soak sends commands after period i (every churn period is a parameter period too).
bool commands_after(std::uint64_t i) { return i % kParamEvery == 0; }

// Runs `count` periods; `between(i)` runs after period i (and sends commands where commands_after(i)
// when `commanding`). False when a period did not complete.
template <typename Between>
bool run_periods(client::SharedBlock& block, std::uint64_t count, bool commanding, Lateness& out, Between between) {
  out.round_trip_ns.reserve(count);
  out.engine_ns.reserve(count);
  constexpr std::uint64_t kNever = ~std::uint64_t{0};
  std::uint64_t last_command = kNever;
  for (std::uint64_t i = 0; i < count; ++i) {
    for (std::uint32_t c = 0; c < 2; ++c)
      for (std::uint32_t f = 0; f < kFrames; ++f) block.input(0, c)[f] = ((i * kFrames + f) % 109) / 109.0f - 0.5f;
    const std::uint64_t t0 = velt_now_ns();
    if (!block.run_period(kFrames)) return false;
    const std::uint64_t took = velt_now_ns() - t0;
    const std::uint64_t engine_took = block.metric(velt::block::kMetricLastTimeNs);
    out.round_trip_ns.push_back(took);
    out.engine_ns.push_back(engine_took);
    const bool near_command = last_command != kNever && i - last_command <= kNearCommand;
    if (took > kPeriodNs) {
      ++out.late;
      if (near_command) ++out.late_near_command;
    }
    if (engine_took > kPeriodNs) {
      ++out.engine_late;
      if (near_command) ++out.engine_late_near_command;
    }
    if (block.status() != 0) ++out.bad_status;
    if (!between(i)) return false;
    if (commanding && commands_after(i)) last_command = i;
  }
  return true;
}

}  // namespace

int main() {
  auto started = client::EngineProcess::start(client::default_engine_path());
  if (!started) return std::fprintf(stderr, "engine: %s\n", started.error().c_str()), 1;
  client::EngineProcess& engine = *started;
  if (!engine.wait_event("ready")) return std::fprintf(stderr, "no ready event\n"), 1;
  auto created = client::SharedBlock::create();
  if (!created) return std::fprintf(stderr, "block: %s\n", created.error().c_str()), 1;
  client::SharedBlock& block = *created;
  if (!command(engine, {{"cmd", "prepare"}, {"shm", block.name()}, {"rate", kRate}, {"maxBlock", kFrames},
                        {"periodFrames", kFrames}}, "prepared"))
    return std::fprintf(stderr, "not prepared\n"), 1;

  Lateness floor;
  if (!run_periods(block, kFloorPeriods, false, floor, [](std::uint64_t) { return true; }))
    return std::fprintf(stderr, "a floor period did not complete\n"), 1;

  // Two slots that stay, and a churning third.
  if (!command(engine, {{"cmd", "add-slot"}, {"id", 1}, {"path", plugin_path("clap/ZamCompX2.clap")}, {"uid", ""}}, "slot-added") ||
      !command(engine, {{"cmd", "add-slot"}, {"id", 2}, {"path", plugin_path("vst3/ZaMultiCompX2.vst3")}, {"uid", ""}}, "slot-added"))
    return std::fprintf(stderr, "the zam plug-ins could not be added\n"), 1;

  std::vector<long> memory;
  int churned = 0;
  int next_id = 3;
  Lateness soak;
  const bool completed = run_periods(block, kPeriods, true, soak, [&](std::uint64_t i) {
    if (i % kMemoryEvery == 0) memory.push_back(resident_kib(engine.pid()));
    if (commands_after(i)) {
      const double value = static_cast<double>((i / kParamEvery) % 11) / 10.0;
      if (!command(engine, {{"cmd", "set-param"}, {"id", 1}, {"req", i}, {"param", "Threshold"}, {"value", value}}, "param-set"))
        return false;
    }
    if (i % kChurnEvery == 0) {
      if (next_id > 3 && !command(engine, {{"cmd", "remove-slot"}, {"id", next_id - 1}}, "slot-removed")) return false;
      const Json add = {{"cmd", "add-slot"}, {"id", next_id}, {"path", plugin_path(kChurn[churned % 4])}, {"uid", ""}};
      if (!command(engine, add, "slot-added")) return false;
      ++next_id;
      ++churned;
    }
    return true;
  });
  memory.push_back(resident_kib(engine.pid()));
  if (!completed) return std::fprintf(stderr, "the soak stopped: a period or a command went unanswered\n"), 1;

  const bool alive = command(engine, {{"cmd", "ping"}}, "pong");
  command(engine, {{"cmd", "unprepare"}}, "unprepared");
  engine.close_channel();
  const auto exit_status = engine.wait_exit(Millis(20000));

  const auto floor_summary = bench::summarize(floor.round_trip_ns);
  const auto soak_summary = bench::summarize(soak.round_trip_ns);
  bench::print_header("Soak: 1,000,000 periods of 64 frames, zam CLAP and VST3, slot churn and parameter changes");
  bench::print_row("floor: no slot, driver round trip", floor_summary);
  bench::print_row("soak: driver round trip", soak_summary);
  bench::print_row("floor: the engine's own time", bench::summarize(floor.engine_ns));
  bench::print_row("soak: the engine's own time", bench::summarize(soak.engine_ns));
  std::printf("  %-44s %9.4f %%   (floor %.4f %%)\n", "periods later than one period (1.33 ms)",
              100.0 * static_cast<double>(soak.late) / static_cast<double>(kPeriods),
              100.0 * static_cast<double>(floor.late) / static_cast<double>(kFloorPeriods));
  std::printf("  %-44s %9llu   (%llu periods follow a command that closely)\n",
              "  of them within 16 periods after a command", static_cast<unsigned long long>(soak.late_near_command),
              static_cast<unsigned long long>(kPeriods / kParamEvery * kNearCommand));
  std::printf("  %-44s %9llu   (floor %llu; %llu within 16 periods after a command)\n",
              "periods the engine itself took > 1.33 ms for", static_cast<unsigned long long>(soak.engine_late),
              static_cast<unsigned long long>(floor.engine_late),
              static_cast<unsigned long long>(soak.engine_late_near_command));
  std::printf("  %-44s %9s\n", "audio thread at real-time priority",
              block.metric(velt::block::kMetricRealtimeResult) == 0 ? "yes" : "no (not permitted)");
  std::printf("  %-44s %9llu\n", "periods with a status flag", static_cast<unsigned long long>(soak.bad_status));
  std::printf("  %-44s %9d slots added and removed, %llu parameter changes\n", "churn", churned,
              static_cast<unsigned long long>(kPeriods / kParamEvery));
  std::printf("  resident memory (KiB) every 100,000 periods:");
  for (long kib : memory) std::printf(" %ld", kib);
  std::printf("\n");
  const double growth = memory.size() >= 3 ? static_cast<double>(memory.back()) / static_cast<double>(memory[1]) : 0.0;
  bench::print_ratio("resident memory end / after 100,000 periods", growth, 1.05);
  const double late_ratio = (static_cast<double>(soak.late) / kPeriods) /
                            std::max(1.0 / kFloorPeriods, static_cast<double>(floor.late) / kFloorPeriods);
  bench::print_ratio("late-period share, soak / floor", late_ratio, 2.0);
  std::printf("  %-44s %s, exit status %d\n", "engine alive at the end", alive ? "yes" : "NO", exit_status.value_or(-1));
  return alive && exit_status == 0 && soak.bad_status == 0 ? 0 : 1;
}
