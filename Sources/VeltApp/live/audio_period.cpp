#include "audio_period.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "shim.h"

namespace velt::app {
namespace {

// The engine gets this share of the period; the rest is left for the clients after Velt in the graph.
constexpr std::uint64_t kBudgetPercent = 75;

}  // namespace

void AudioPeriod::attach(client::SharedBlock& block, std::uint32_t frames, std::uint32_t rate) {
  frames_.store(frames, std::memory_order_relaxed);
  budget_ns_.store(std::uint64_t{frames} * 1'000'000'000u / std::max(rate, 1u) * kBudgetPercent / 100,
                   std::memory_order_relaxed);
  block_.store(&block, std::memory_order_seq_cst);
}

void AudioPeriod::detach() {
  block_.store(nullptr, std::memory_order_seq_cst);
  while (in_period_.load(std::memory_order_seq_cst)) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

PeriodCounts AudioPeriod::counts() const {
  return {periods_.load(std::memory_order_relaxed), processed_.load(std::memory_order_relaxed),
          dry_.load(std::memory_order_relaxed), missed_.load(std::memory_order_relaxed)};
}

// Real-time.
void AudioPeriod::run_RT(const PeriodBuffers& buffers) {
  periods_.fetch_add(1, std::memory_order_relaxed);
  in_period_.store(true, std::memory_order_seq_cst);
  client::SharedBlock* block = block_.load(std::memory_order_seq_cst);
  const bool fits = buffers.frames == frames_.load(std::memory_order_relaxed) && buffers.frames <= block::kMaxFrames;
  const bool processed = block && fits && process_RT(*block, buffers);
  in_period_.store(false, std::memory_order_release);
  if (processed) {
    processed_.fetch_add(1, std::memory_order_relaxed);
  } else {
    dry_.fetch_add(1, std::memory_order_relaxed);
    play_dry_RT(buffers);
  }
}

// Real-time: the handshake, never waiting past the deadline.
bool AudioPeriod::process_RT(client::SharedBlock& block, const PeriodBuffers& buffers) {
  const std::uint64_t start = velt_now_ns();
  // An engine still working on a period it finished too late for keeps the block: this one goes dry.
  const std::uint64_t state = block.state();
  if (state == block::kStateOffered || state == block::kStateClaimed) {
    missed_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const std::size_t bytes = sizeof(float) * buffers.frames;
  std::uint64_t mask = 0;
  for (std::uint32_t s = 0; s < block::kSources; ++s) {
    const auto& in = buffers.inputs[s];
    if (!in[0]) {
      if (s == 0) {  // source 0 is always read
        std::memset(block.input(0, 0), 0, bytes);
        std::memset(block.input(0, 1), 0, bytes);
      }
      continue;
    }
    std::memcpy(block.input(s, 0), in[0], bytes);
    std::memcpy(block.input(s, 1), in[1], bytes);
    mask |= std::uint64_t{1} << s;
  }
  const std::uint64_t cycle = ++cycle_;
  block.offer(cycle, buffers.frames, mask);
  const bool completed = block.wait_completed_until(start + budget_ns_.load(std::memory_order_relaxed)) ||
                         !block.withdraw_offer();  // taken back, or claimed by the engine after all
  if (!completed || block.state() != block::kStateCompleted || block.done_cycle() != cycle) {
    missed_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (block.status() != 0) return false;  // the engine silenced this period: the dry sound plays
  std::memcpy(buffers.outputs[0], block.output(0), bytes);
  std::memcpy(buffers.outputs[1], block.output(1), bytes);
  return true;
}

// Real-time: every source mixed, samples that are not finite silenced.
void AudioPeriod::play_dry_RT(const PeriodBuffers& buffers) {
  for (std::uint32_t c = 0; c < 2; ++c) {
    float* out = buffers.outputs[c];
    std::fill_n(out, buffers.frames, 0.0f);
    for (const auto& in : buffers.inputs) {
      if (!in[c]) continue;
      for (std::uint32_t f = 0; f < buffers.frames; ++f) out[f] += std::isfinite(in[c][f]) ? in[c][f] : 0.0f;
    }
  }
}

}  // namespace velt::app
