// Engine cost per period with a chain of four real zam VST3 plug-ins at 128 frames, against the same
// plug-ins called directly in this process on the same signal. The engine's figure is its own period
// time (metric 19: mixing, the chain, the output check), the direct one the four live_process calls
// with denormals flushed as the engine does. Both run in alternating rounds in one run.
#include <xmmintrin.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "adapter.h"
#include "bench_stats.h"
#include "block_layout.h"
#include "chain_session.h"
#include "shim.h"
#include "stereo_audio.h"

namespace {

using namespace velt;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 128;
constexpr int kRounds = 10;
constexpr int kPeriodsPerRound = 2000;
const std::string kVst3Dir = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/vst3/";
const char* const kPlugins[] = {"ZamCompX2.vst3", "ZaMultiCompX2.vst3", "ZamGateX2.vst3", "ZaMaximX2.vst3"};

// The four plug-ins in this process, chained as the engine chains them (the output of one is the input
// of the next, by swapping two buffers).
class DirectChain {
 public:
  static std::expected<DirectChain, std::string> open() {
    DirectChain chain;
    for (const char* file : kPlugins) {
      const std::string path = kVst3Dir + file;
      auto adapter = mosk::make_adapter(path);
      if (!adapter) return std::unexpected(path + ": " + adapter.error().message);
      if (auto loaded = (*adapter)->load(path, ""); !loaded.ok) return std::unexpected(path + ": " + loaded.error.message);
      if (auto live = (*adapter)->live_prepare(kRate, kFrames); !live.ok) {
        return std::unexpected(path + ": " + live.error.message);
      }
      chain.adapters_.push_back(std::move(*adapter));
    }
    return chain;
  }
  DirectChain(DirectChain&&) = default;
  ~DirectChain() {
    for (auto& adapter : adapters_) adapter->live_stop();
  }

  // Real-time: allocates nothing. Returns the time the plug-ins took.
  std::uint64_t process(const float* left, const float* right, float* out_left, float* out_right) {
    std::memcpy(a_[0], left, sizeof a_[0]);
    std::memcpy(a_[1], right, sizeof a_[1]);
    float* in[2] = {a_[0], a_[1]};
    float* out[2] = {b_[0], b_[1]};
    const std::uint32_t saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040);  // flush to zero, denormals are zero
    const std::uint64_t t0 = velt_now_ns();
    for (auto& adapter : adapters_) {
      if (adapter->live_process(in, out, kFrames, nullptr, 0)) {
        std::swap(in[0], out[0]);
        std::swap(in[1], out[1]);
      }
    }
    const std::uint64_t t1 = velt_now_ns();
    _mm_setcsr(saved);
    std::memcpy(out_left, in[0], sizeof a_[0]);
    std::memcpy(out_right, in[1], sizeof a_[1]);
    return t1 - t0;
  }

 private:
  DirectChain() = default;
  std::vector<std::unique_ptr<mosk::PluginAdapter>> adapters_;
  float a_[2][kFrames]{};
  float b_[2][kFrames]{};
};

}  // namespace

int main() {
  const std::size_t total_periods = static_cast<std::size_t>(kRounds) * kPeriodsPerRound;
  const drive::StereoAudio signal =
      drive::generated_test_signal(kRate, static_cast<double>(kFrames) * kPeriodsPerRound / kRate);

  auto direct = DirectChain::open();
  if (!direct) return std::fprintf(stderr, "in-process chain: %s\n", direct.error().c_str()), 1;

  drive::SessionConfig config;
  config.engine_path = drive::default_engine_path();
  config.rate = kRate;
  config.period = kFrames;
  for (const char* file : kPlugins) config.plugins.push_back({kVst3Dir + file, ""});
  auto session = drive::ChainSession::open(config);
  if (!session) return std::fprintf(stderr, "engine: %s\n", session.error().c_str()), 1;
  drive::SharedBlock& block = session->block();

  std::vector<std::uint64_t> engine_ns, engine_round_trip_ns, direct_ns;
  engine_ns.reserve(total_periods);
  engine_round_trip_ns.reserve(total_periods);
  direct_ns.reserve(total_periods);
  float scratch[2][kFrames];
  int failed_periods = 0;

  for (int round = 0; round < kRounds + 1; ++round) {  // round 0 warms up and is not counted
    for (int p = 0; p < kPeriodsPerRound; ++p) {
      const float* left = &signal.left[static_cast<std::size_t>(p) * kFrames];
      const float* right = &signal.right[static_cast<std::size_t>(p) * kFrames];
      std::memcpy(block.input(0, 0), left, sizeof scratch[0]);
      std::memcpy(block.input(0, 1), right, sizeof scratch[1]);
      const std::uint64_t t0 = velt_now_ns();
      if (!block.run_period(kFrames)) return std::fprintf(stderr, "the engine did not complete a period\n"), 1;
      const std::uint64_t t1 = velt_now_ns();
      if (block.status() != 0) ++failed_periods;
      if (round > 0) {
        engine_ns.push_back(block.metric(block::kMetricLastTimeNs));
        engine_round_trip_ns.push_back(t1 - t0);
      }
    }
    for (int p = 0; p < kPeriodsPerRound; ++p) {
      const float* left = &signal.left[static_cast<std::size_t>(p) * kFrames];
      const float* right = &signal.right[static_cast<std::size_t>(p) * kFrames];
      const std::uint64_t took = direct->process(left, right, scratch[0], scratch[1]);
      if (round > 0) direct_ns.push_back(took);
    }
  }
  if (auto closed = session->close(); !closed) std::fprintf(stderr, "engine: %s\n", closed.error().c_str());

  const auto engine = bench::summarize(engine_ns);
  const auto direct_summary = bench::summarize(direct_ns);
  const auto round_trip = bench::summarize(engine_round_trip_ns);
  bench::print_header("Four zam VST3 plug-ins (ZamCompX2, ZaMultiCompX2, ZamGateX2, ZaMaximX2), 128 frames at 48 kHz");
  bench::print_row("direct: live_process x4 in one process", direct_summary);
  bench::print_row("velt-engine: period time (metric 19)", engine);
  bench::print_row("velt-engine: driver round trip", round_trip);
  bench::print_ratio("median ratio engine / direct", engine.median_ns / direct_summary.median_ns, 1.05);
  bench::print_ratio("mean ratio engine / direct", engine.mean_ns / direct_summary.mean_ns, 1.05);
  if (failed_periods) std::printf("  WARNING: %d periods did not complete with status 0\n", failed_periods);
  return failed_periods ? 1 : 0;
}
