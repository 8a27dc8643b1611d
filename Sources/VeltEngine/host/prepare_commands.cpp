#include "host/prepare_commands.h"

#include <atomic>

#include "block_layout.h"
#include "shim.h"
#include "host/slots.h"
#include "host/working_slot.h"

namespace velt::engine {

namespace {

constexpr std::uint32_t kLargestBlock = velt::block::kMaxFrames;
// The sample rates a plug-in is ever asked to run at. Anything else is a mistake of the caller that
// would only make plug-ins allocate absurd buffers.
constexpr std::int64_t kLowestRate = 8000;
constexpr std::int64_t kHighestRate = 768000;

void fail_prepare(Host& host, std::string_view message) { host.channel.sendError("prepare", -1, message); }

void allocate_buffers(AudioState& audio) {
  audio.scratch_a.allocate(audio.max_block);
  audio.scratch_b.allocate(audio.max_block);
  audio.mix.allocate(audio.max_block);
}

}  // namespace

void unprepare(Host& host) {
  AudioState& audio = host.audio;
  if (host.prepared) {
    audio.running.store(false, std::memory_order_seq_cst);
    if (host.shared_block) velt_wake_u64(state_word(host.shared_block->base()));
    host.audio_thread.reset();  // joins
    host.prepared = false;
  }
  host.activity.reset();
  for (auto& slot : host.slots) {
    if (!slot->live) continue;
    const working_slot::MainScope working(slot->id);
    slot->adapter->live_stop();
    slot->live = false;
  }
  rebuildRTChain(host);
  audio.scratch_a.release();
  audio.scratch_b.release();
  audio.mix.release();
  working_slot::detach();
  audio.block = nullptr;
  host.shared_block.reset();
}

void cmdPrepare(Host& host, const Json& command) {
  // A rate given but outside the audio range is refused before anything changes; a missing (or
  // non-positive) rate still unprepares and then answers "missing sample rate" below.
  const std::int64_t rate = read_integer(command, "rate");
  if (rate > 0 && (rate < kLowestRate || rate > kHighestRate)) {
    return fail_prepare(host, "rate out of range: it must lie between 8000 and 768000 Hz");
  }

  unprepare(host);

  AudioState& audio = host.audio;
  const std::string shm_name = read_string(command, "shm");
  const std::int64_t max_block = read_integer(command, "maxBlock");
  const std::uint32_t period_frames = read_u32(command, "periodFrames");
  // A negative rate is as unusable as a missing one.
  audio.rate = rate <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(rate, UINT32_MAX));
  audio.max_block = (max_block >= 1 && max_block <= kLargestBlock) ? static_cast<std::uint32_t>(max_block) : kLargestBlock;
  audio.period_frames = (period_frames == 0 || period_frames > audio.max_block) ? audio.max_block : period_frames;

  if (audio.rate == 0) return fail_prepare(host, "missing sample rate");

  auto mapped = SharedBlockMapping::map(shm_name);
  if (!mapped) return fail_prepare(host, mapped.error());
  host.shared_block = std::move(*mapped);
  audio.block = host.shared_block->base();
  working_slot::attach(audio.block);

  allocate_buffers(audio);

  Json failures = Json::array();
  for (auto& slot : host.slots) {
    std::string error_text;
    if (prepareSlot(host, *slot, error_text)) continue;
    slot->failed.store(true, std::memory_order_relaxed);
    failures.push_back({{"slot", slot->id}, {"message", wire_text(error_text)}});
  }
  rebuildRTChain(host);

  host.activity = platform::begin_activity("Processing system audio");
  if (!host.activity) {
    unprepare(host);
    return fail_prepare(host, "cannot protect the audio processing activity");
  }

  audio.running.store(true, std::memory_order_seq_cst);
  host.audio_thread = platform::RealtimeThread::start([&audio] { run_audio_thread(audio); });
  if (!host.audio_thread) {
    audio.running.store(false, std::memory_order_seq_cst);
    unprepare(host);
    return fail_prepare(host, "cannot start the audio thread");
  }

  host.prepared = true;
  host.channel.sendEvent({{"event", "prepared"}, {"failures", failures}, {"generation", echoed(command, "generation", 0)}});
  for (auto& slot : host.slots) reportLatency(host, *slot);
}

void cmdUnprepare(Host& host, const Json&) {
  unprepare(host);
  host.channel.sendEvent({{"event", "unprepared"}});
}

}  // namespace velt::engine
