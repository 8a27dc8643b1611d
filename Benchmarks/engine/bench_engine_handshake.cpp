// Handshake round trip: the driver stores 2 and wakes, the other side completes, the driver sees 4.
// Measured in one run, in alternating rounds, against the engine with an empty chain and against the
// floor (bench_handshake_partner: the same handshake with no work).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_stats.h"
#include "block_layout.h"
#include "chain_session.h"
#include "engine_client.h"
#include "shim.h"
#include "spawn_process.h"

namespace {

using namespace velt;

constexpr std::uint32_t kFrames = 128;
constexpr int kRounds = 20;
constexpr int kPerRound = 1000;
constexpr int kWarmup = 500;

// One offer-to-completion per sample; the vector is reserved up front, so the loop allocates nothing.
bool measure(client::SharedBlock& block, int periods, std::vector<std::uint64_t>* samples) {
  for (int i = 0; i < periods; ++i) {
    std::uint64_t t0 = velt_now_ns();
    if (!block.run_period(kFrames)) return false;
    std::uint64_t t1 = velt_now_ns();
    if (samples) samples->push_back(t1 - t0);
  }
  return true;
}

struct Partner {
  pid_t pid = -1;
  client::SharedBlock* block = nullptr;
  ~Partner() {
    if (pid <= 0) return;
    std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(block->base() + block::kStateOffset)).store(9);
    velt_wake_u64(reinterpret_cast<std::uint64_t*>(block->base() + block::kStateOffset));
    wait_for_exit(pid);
  }
};

}  // namespace

int main() {
  auto floor_block = client::SharedBlock::create();
  if (!floor_block) return std::fprintf(stderr, "%s\n", floor_block.error().c_str()), 1;
  Partner partner{-1, &*floor_block};
  std::string partner_path = BENCH_HANDSHAKE_PARTNER;
  std::string name = floor_block->name();
  auto partner_pid = spawn_process(partner_path, {.arguments = {partner_path, name}});
  if (!partner_pid) return std::fprintf(stderr, "cannot start %s: %s\n", partner_path.c_str(), partner_pid.error().c_str()), 1;
  partner.pid = *partner_pid;

  drive::SessionConfig config;
  config.engine_path = client::default_engine_path();
  config.rate = 48000;
  config.period = kFrames;
  auto session = drive::ChainSession::open(config);
  if (!session) return std::fprintf(stderr, "engine: %s\n", session.error().c_str()), 1;

  std::vector<std::uint64_t> floor_ns, engine_ns;
  floor_ns.reserve(kRounds * kPerRound);
  engine_ns.reserve(kRounds * kPerRound);
  if (!measure(*floor_block, kWarmup, nullptr) || !measure(session->block(), kWarmup, nullptr))
    return std::fprintf(stderr, "a period was not completed during warm-up\n"), 1;
  for (int round = 0; round < kRounds; ++round) {
    if (!measure(*floor_block, kPerRound, &floor_ns) || !measure(session->block(), kPerRound, &engine_ns))
      return std::fprintf(stderr, "a period was not completed\n"), 1;
  }
  const std::uint64_t realtime_result = session->block().metric(block::kMetricRealtimeResult);
  if (auto closed = session->close(); !closed) std::fprintf(stderr, "engine: %s\n", closed.error().c_str());

  auto floor = bench::summarize(floor_ns);
  auto engine = bench::summarize(engine_ns);
  bench::print_header("Handshake round trip, 128 frames, empty chain (store 2 + wake -> see 4)");
  bench::print_row("floor: two processes, one shared word", floor);
  bench::print_row("velt-engine, empty chain", engine);
  bench::print_ratio("median ratio engine / floor", engine.median_ns / floor.median_ns, 1.3);
  bench::print_ratio("p99 ratio engine / floor", engine.p99_ns / floor.p99_ns, 1.5);
  std::printf("  (engine audio thread real-time request: %s)\n",
              realtime_result == 0 ? "granted" : ("refused, error " + std::to_string(realtime_result)).c_str());
  return 0;
}
