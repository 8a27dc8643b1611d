// Engine cost per period with a chain of four real zam plug-ins at 128 frames, once as CLAP and once as
// VST3, and with in-tree Audio Units (the gain component alone; the equaliser component, as costly per
// period as a zam plug-in), against the same plug-ins called directly in this process on the same
// signal. The engine's figure is its own period time (metric 19: mixing, the chain, the output check),
// the direct one the live_process calls with denormals flushed as the engine does. A second engine with
// no plug-in measures what a period costs the engine whatever its chain (taking the input from the
// shared block, the non-finite checks, writing the output); what is left of the engine's figure without
// it is the chain's cost inside the engine.
//
// The three sides take turns every kBlockPeriods periods, each turn on the same stretch of the signal,
// and every round runs the same input; all of them run on one CPU (the engines inherit this process's
// CPU). So a change of the machine's load, or a CPU that is slower than the other, falls on every side
// alike: on a shared two-CPU machine either of them moved single rounds by 10 to 20 percent. The
// spread of the per-round ratios is printed beside their median.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_stats.h"
#include "block_layout.h"
#include "chain_session.h"
#include "direct_chain.h"
#include "shim.h"
#include "stereo_audio.h"

namespace {

using namespace velt;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 128;
constexpr int kRounds = 10;
constexpr int kPeriodsPerRound = 2000;
constexpr int kBlockPeriods = 16;  // periods one side runs before the next side's turn
const char* const kPluginNames[] = {"ZamCompX2", "ZaMultiCompX2", "ZamGateX2", "ZaMaximX2"};

// The four plug-ins' paths in one format ("clap" or "vst3": folder and extension alike).
std::vector<std::string> chain_paths(const std::string& format) {
  std::vector<std::string> paths;
  for (const char* name : kPluginNames)
    paths.push_back(std::string(VELT_TRIXIE_ROOT) + "/usr/lib/" + format + "/" + name + "." + format);
  return paths;
}

// A case's figure: the engine against the direct calls, held to the goal of 1.05; or, for a plug-in
// that costs next to nothing (the gain component, under a microsecond), the chain's cost inside the
// engine against the direct calls, which also counts the engine's check of the slot's output.
enum class Goal { kEngineOverDirect, kChainInEngineOverDirect };

// Runs the engine and the direct chain in alternating turns and prints the table. Returns the exit
// status: 1 when a side could not be set up or a period failed.
int run_chain_benchmark(const std::string& title, const std::vector<std::string>& paths, Goal goal, int realtime) {
  const std::size_t total_periods = static_cast<std::size_t>(kRounds) * kPeriodsPerRound;
  drive::StereoAudio signal = drive::generated_test_signal(kRate, static_cast<double>(kFrames) * kPeriodsPerRound / kRate);

  auto direct = bench::DirectChain::open(paths, kRate, kFrames);
  if (!direct) return std::fprintf(stderr, "in-process chain: %s\n", direct.error().c_str()), 1;

  drive::SessionConfig config;
  config.engine_path = client::default_engine_path();
  config.rate = kRate;
  config.period = kFrames;
  for (const std::string& path : paths) config.plugins.push_back({path, ""});
  auto session = drive::ChainSession::open(config);
  if (!session) return std::fprintf(stderr, "engine: %s\n", session.error().c_str()), 1;
  config.plugins.clear();
  auto empty_session = drive::ChainSession::open(config);
  if (!empty_session) return std::fprintf(stderr, "engine without plug-ins: %s\n", empty_session.error().c_str()), 1;

  std::vector<std::uint64_t> engine_ns, engine_round_trip_ns, empty_ns, direct_ns;
  for (auto* samples : {&engine_ns, &engine_round_trip_ns, &empty_ns, &direct_ns}) samples->reserve(total_periods);
  float scratch[2][kFrames];
  int failed_periods = 0;

  // Periods `first` to `first + kBlockPeriods` through an engine: its period times into `period_ns`, the
  // driver's round trips into `round_trip_ns` when given. False when a period did not complete.
  auto engine_turn = [&](client::SharedBlock& block, int first, bool counted, std::vector<std::uint64_t>& period_ns,
                         std::vector<std::uint64_t>* round_trip_ns) {
    for (int p = first; p < first + kBlockPeriods; ++p) {
      const float* left = &signal.left[static_cast<std::size_t>(p) * kFrames];
      const float* right = &signal.right[static_cast<std::size_t>(p) * kFrames];
      std::memcpy(block.input(0, 0), left, sizeof scratch[0]);
      std::memcpy(block.input(0, 1), right, sizeof scratch[1]);
      std::uint64_t t0 = velt_now_ns();
      if (!block.run_period(kFrames)) return false;
      std::uint64_t t1 = velt_now_ns();
      if (block.status() != 0) ++failed_periods;
      if (!counted) continue;
      period_ns.push_back(block.metric(block::kMetricLastTimeNs));
      if (round_trip_ns) round_trip_ns->push_back(t1 - t0);
    }
    return true;
  };

  static_assert(kPeriodsPerRound % kBlockPeriods == 0);
  for (int round = 0; round < kRounds + 1; ++round) {  // round 0 warms up and is not counted
    for (int first = 0; first < kPeriodsPerRound; first += kBlockPeriods) {
      if (!engine_turn(session->block(), first, round > 0, engine_ns, &engine_round_trip_ns) ||
          !engine_turn(empty_session->block(), first, round > 0, empty_ns, nullptr))
        return std::fprintf(stderr, "the engine did not complete a period\n"), 1;
      for (int p = first; p < first + kBlockPeriods; ++p) {
        const float* left = &signal.left[static_cast<std::size_t>(p) * kFrames];
        const float* right = &signal.right[static_cast<std::size_t>(p) * kFrames];
        std::uint64_t took = direct->process(left, right, scratch[0], scratch[1], kFrames);
        if (round > 0) direct_ns.push_back(took);
      }
    }
  }
  for (auto* engine_session : {&*session, &*empty_session})
    if (auto closed = engine_session->close(); !closed) std::fprintf(stderr, "engine: %s\n", closed.error().c_str());

  auto engine = bench::summarize(engine_ns);
  auto direct_summary = bench::summarize(direct_ns);
  auto round_trip = bench::summarize(engine_round_trip_ns);
  auto empty = bench::summarize(empty_ns);
  bench::print_header(title.c_str());
  bench::print_row("direct: live_process of the chain in one process", direct_summary);
  bench::print_row("velt-engine: period time (metric 19)", engine);
  bench::print_row("velt-engine: driver round trip", round_trip);
  bench::print_row("velt-engine without plug-ins: period time", empty);
  const double engine_over_direct = engine.median_ns / direct_summary.median_ns;
  const double chain_over_direct = (engine.median_ns - empty.median_ns) / direct_summary.median_ns;
  // The same figures round by round (each round runs every side on the same input), with their spread.
  std::vector<double> round_ratios, round_chain_ratios;
  for (int round = 0; round < kRounds; ++round) {
    auto slice = [&](const std::vector<std::uint64_t>& all) {
      auto first = all.begin() + static_cast<std::ptrdiff_t>(round) * kPeriodsPerRound;
      return bench::summarize(std::vector<std::uint64_t>(first, first + kPeriodsPerRound)).median_ns;
    };
    round_ratios.push_back(slice(engine_ns) / slice(direct_ns));
    round_chain_ratios.push_back((slice(engine_ns) - slice(empty_ns)) / slice(direct_ns));
  }
  if (goal == Goal::kEngineOverDirect) {
    bench::print_ratio("median ratio engine / direct", engine_over_direct, 1.05);
    bench::print_spread("per-round ratios engine / direct", round_ratios);
    std::printf("  %-44s %9.3f\n", "(engine - engine without plug-ins) / direct", chain_over_direct);
  } else {
    std::printf("  %-44s %9.3f\n", "median ratio engine / direct", engine_over_direct);
    std::printf("  %-44s %9.3f\n", "(engine - engine without plug-ins) / direct", chain_over_direct);
    bench::print_spread("per-round (engine - without) / direct", round_chain_ratios);
  }
  std::printf("  (this process's real-time request: %s; the engine's audio thread asks for the same; all on CPU %d)\n",
              realtime == 0 ? "granted" : ("refused, error " + std::to_string(realtime)).c_str(), sched_getcpu());
  if (failed_periods) std::printf("  WARNING: %d periods did not complete with status 0\n", failed_periods);
  return failed_periods ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every side runs on the CPU this process starts on: the engines started later inherit it.
  cpu_set_t one_cpu;
  CPU_ZERO(&one_cpu);
  CPU_SET(std::max(sched_getcpu(), 0), &one_cpu);
  sched_setaffinity(0, sizeof one_cpu, &one_cpu);
  // The direct calls run at the same real-time priority the engine's audio thread asks for, so both
  // sides compete with the rest of the machine on equal terms.
  sched_param param{};
  param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) * 7 / 10;
  const int realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

  // Arguments name the cases to run (clap, vst3, au); none runs them all.
  auto wanted = [&](const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], name) == 0) return true;
    return false;
  };
  int status = 0;
  for (const std::string format : {"clap", "vst3"})
    if (wanted(format.c_str()))
      status |= run_chain_benchmark(
          "Four zam " + format + " plug-ins (ZamCompX2, ZaMultiCompX2, ZamGateX2, ZaMaximX2), 128 frames at 48 kHz",
          chain_paths(format), Goal::kEngineOverDirect, realtime);
  if (wanted("au")) {
    const std::string components = std::string(VELT_TEST_AU_HOME) + "/Library/Audio/Plug-Ins/Components/";
    status |= run_chain_benchmark("The Audio Unit gain component (GainDelay.component), 128 frames at 48 kHz",
                                  {components + "GainDelay.component"}, Goal::kChainInEngineOverDirect, realtime);
    status |= run_chain_benchmark(
        "The Audio Unit equaliser component, as costly as a real effect (EqualiserLoad.component), 128 frames at 48 kHz",
        {components + "EqualiserLoad.component"}, Goal::kEngineOverDirect, realtime);
  }
  return status;
}
