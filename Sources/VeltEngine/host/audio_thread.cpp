#include "host/audio_thread.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "block_layout.h"
#include "platform/fp_environment.h"
#include "platform/realtime_thread.h"
#include "platform/thread_role.h"
#include "host/shared_block.h"
#include "host/working_slot.h"
#include "shim.h"

namespace velt::engine {

namespace blk = velt::block;

void StereoBuffer::allocate(std::uint32_t frames) {
  for (std::size_t c = 0; c < samples_.size(); ++c) {
    samples_[c].assign(frames, 0.0f);
    pointers_[c] = samples_[c].data();
  }
}

void StereoBuffer::release() {
  for (std::size_t c = 0; c < samples_.size(); ++c) {
    samples_[c] = {};
    pointers_[c] = nullptr;
  }
}

namespace {

constexpr std::uint64_t kWaitTimeoutNs = 200'000'000;  // 0.2 s: a stopped engine notices within it

using Channels = float* const*;

// A slot whose output held a non-finite sample in this many periods in a row is reset, once per run.
constexpr std::uint32_t kResetAfterNonFinitePeriods = 8;

// Real-time: copies n frames of both channels.
void copy_frames(float* const* to, const float* left, const float* right, std::uint32_t n) {
  std::memcpy(to[0], left, n * sizeof(float));
  std::memcpy(to[1], right, n * sizeof(float));
}

// Real-time: adds n frames of both channels.
void add_frames(float* const* to, Channels from, std::uint32_t n) {
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t f = 0; f < n; ++f) to[c][f] += from[c][f];
}

constexpr std::uint32_t kExponentBits = 0x7F800000u;

// Real-time: whether a channel holds an infinite or not-a-number sample (exponent bits all ones).
// Four samples at a time in a vector register, with no branch in the loop: finite audio, the usual
// case, costs one fast pass, also where the compiler would not vectorise a plain loop by itself (-O2).
bool has_non_finite(const float* samples, std::uint32_t n) {
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  constexpr std::uint32_t kLanes = sizeof(Lanes) / sizeof(float);
  Lanes found_in_lanes{};
  std::uint32_t f = 0;
  for (; f + kLanes <= n; f += kLanes) {
    Lanes bits;
    std::memcpy(&bits, samples + f, sizeof bits);
    found_in_lanes |= reinterpret_cast<Lanes>((bits & kExponentBits) == kExponentBits);
  }
  std::uint32_t found = 0;
  for (std::uint32_t lane = 0; lane < kLanes; ++lane) found |= found_in_lanes[lane];
  for (; f < n; ++f) found |= static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(samples[f]) & kExponentBits) == kExponentBits);
  return found != 0;
}

// Real-time: replaces every infinite or not-a-number sample of both channels by silence; true when
// there was one.
bool silence_non_finite(Channels channels, std::uint32_t n) {
  if (!has_non_finite(channels[0], n) && !has_non_finite(channels[1], n)) return false;
  bool found = false;
  for (std::uint32_t c = 0; c < 2; ++c) {
    for (std::uint32_t f = 0; f < n; ++f) {
      if ((std::bit_cast<std::uint32_t>(channels[c][f]) & kExponentBits) == kExponentBits) {
        channels[c][f] = 0.0f;
        found = true;
      }
    }
  }
  return found;
}

// Real-time: counts a period whose output the slot spoiled; the run's eighth resets the plug-in.
void note_non_finite_output(Slot& slot) {
  if (slot.non_finite_periods >= kResetAfterNonFinitePeriods) return;
  if (++slot.non_finite_periods < kResetAfterNonFinitePeriods) return;
  slot.adapter->live_reset();
  slot.reset_done.store(true, std::memory_order_relaxed);
}

// Real-time: runs every slot of rt_chain on `route`, in order. A slot's output becomes the next
// slot's input by swapping `in` and `out`; afterwards `in` holds the chain's result. Non-finite
// samples a slot writes are silenced before anything else sees them; `non_finite` tells there were.
void run_chain(AudioState& audio, std::uint32_t route, Channels& in, Channels& out, std::uint32_t n,
               std::uint32_t& status, bool& non_finite) {
  for (Slot* slot : audio.rt_chain) {
    if (slot->route != route) continue;
    if (slot->bypass.load(std::memory_order_relaxed)) continue;
    if (slot->failed.load(std::memory_order_relaxed)) {
      status |= blk::kStatusBadFramesOrSlotFailed;
      continue;
    }
    working_slot::enter_RT(audio.block, slot->id);
    if (slot->adapter->live_process(in, out, n, nullptr, 0)) {
      std::swap(in, out);
      if (silence_non_finite(in, n)) {
        non_finite = true;
        note_non_finite_output(*slot);
      } else {
        slot->non_finite_periods = 0;
      }
    } else {
      slot->failed.store(true, std::memory_order_relaxed);
      status |= blk::kStatusBadFramesOrSlotFailed;
    }
    working_slot::leave_RT(audio.block);
  }
}

// Real-time: one period the engine has claimed (state 3). Ends by handing it back (state 4).
void process_claimed_period(AudioState& audio) {
  std::uint8_t* block = audio.block;
  const std::uint64_t cycle = std::atomic_ref(*block_u64(block, blk::kCycleOffset)).load(std::memory_order_acquire);
  const std::uint64_t t0 = velt_now_ns();
  const std::uint32_t frames = *block_u32(block, blk::kFramesOffset);
  const std::uint64_t mask = std::atomic_ref(*block_u64(block, blk::kSourceMaskOffset)).load(std::memory_order_acquire);

  const bool locked = audio.chain_lock.try_lock();
  std::uint32_t status = locked ? 0 : blk::kStatusLockBusy;
  {
    platform::DenormalsFlushedScope plugin_fp_environment;

    const std::uint32_t n = std::min(frames, audio.max_block);
    if (frames - 1u >= audio.max_block) status |= blk::kStatusBadFramesOrSlotFailed;
    const bool process_chains = locked && frames - 1u < audio.max_block;

    // Non-finite input never reaches a plug-in: it becomes silence, and the period is flagged.
    bool non_finite = false;

    // The sources besides 0 that take part, one bit each.
    constexpr std::uint64_t kOtherSources = ((std::uint64_t{1} << blk::kSources) - 1) & ~std::uint64_t{1};
    const std::uint64_t other_sources = mask & kOtherSources;
    if (other_sources == 0) {
      // Source 0 alone, the usual period: its input goes straight to the route-0 chain, as the mix would.
      copy_frames(audio.scratch_a.channels(), input_channel(block, 0, 0), input_channel(block, 0, 1), n);
    } else {
      copy_frames(audio.mix.channels(), input_channel(block, 0, 0), input_channel(block, 0, 1), n);
      for (std::uint64_t pending = other_sources; pending != 0; pending &= pending - 1) {
        const auto source = static_cast<std::uint32_t>(std::countr_zero(pending));
        copy_frames(audio.scratch_a.channels(), input_channel(block, source, 0), input_channel(block, source, 1), n);
        Channels in = audio.scratch_a.channels();
        Channels out = audio.scratch_b.channels();
        non_finite |= silence_non_finite(in, n);
        if (process_chains) run_chain(audio, source, in, out, n, status, non_finite);
        add_frames(audio.mix.channels(), in, n);
      }
      copy_frames(audio.scratch_a.channels(), audio.mix.channel(0), audio.mix.channel(1), n);
    }
    Channels in = audio.scratch_a.channels();
    Channels out = audio.scratch_b.channels();
    // Source 0, and the mix, whose sum may overflow.
    non_finite |= silence_non_finite(in, n);
    if (process_chains) run_chain(audio, 0, in, out, n, status, non_finite);

    if (status == 0 && non_finite) status |= blk::kStatusNonFinite;

    for (std::uint32_t c = 0; c < blk::kChannels; ++c) {
      if (status != 0)
        std::memset(output_channel(block, c), 0, n * sizeof(float));
      else
        std::memcpy(output_channel(block, c), in[c], n * sizeof(float));
    }

    if (locked) audio.chain_lock.unlock();

    const std::uint64_t t1 = velt_now_ns();
    velt_record_engine(metrics(block), static_cast<int>(status), t1 - t0, cycle);
    *block_u32(block, blk::kStatusOffset) = status;
    std::atomic_ref(*block_u64(block, blk::kDoneCycleOffset)).store(cycle, std::memory_order_release);
    std::atomic_ref(*state_word(block)).store(blk::kStateCompleted, std::memory_order_release);
    velt_wake_u64(state_word(block));
  }  // the saved floating-point environment is restored here
}

// Real-time: waits for an offered period or claims and processes it.
void run_pass(AudioState& audio) {
  std::atomic_ref state(*state_word(audio.block));
  std::uint64_t seen = state.load(std::memory_order_acquire);
  if (seen != blk::kStateOffered) {
    velt_wait_u64(state_word(audio.block), seen, kWaitTimeoutNs);
    return;
  }
  if (!state.compare_exchange_strong(seen, blk::kStateClaimed, std::memory_order_acq_rel)) return;
  process_claimed_period(audio);
}

}  // namespace

// Real-time: the period loop (the start-up steps before it run once per prepare).
void run_audio_thread(AudioState& audio) {
  const mosk::thread_role::AudioScope audio_role;
  platform::name_current_thread("velt-engine-audio");
  working_slot::mark_audio_thread();
  const double period_seconds = static_cast<double>(audio.period_frames) / static_cast<double>(audio.rate);
  const int policy_result = platform::request_realtime_scheduling();
  velt_metric_set(metrics(audio.block), blk::kMetricRealtimeResult, static_cast<std::uint64_t>(policy_result));
  velt_metric_set(metrics(audio.block), blk::kMetricPeriodNs, static_cast<std::uint64_t>(period_seconds * 1e9));

  if (!audio.running.load(std::memory_order_acquire)) return;
  do {
    run_pass(audio);
  } while (audio.running.load(std::memory_order_acquire));
}

}  // namespace velt::engine
