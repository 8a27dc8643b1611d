// The real-time audio thread: while the engine is prepared it processes every period the app offers
// in the shared block, through the slots of rt_chain.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "host/slot.h"
#include "platform/try_lock.h"

namespace velt::engine {

// Two channels of `max block` floats each, zero-filled, allocated at prepare.
class StereoBuffer {
 public:
  void allocate(std::uint32_t frames);
  void release();
  float* const* channels() { return pointers_.data(); }
  float* channel(std::uint32_t c) { return pointers_[c]; }

 private:
  std::array<std::vector<float>, 2> samples_;
  std::array<float*, 2> pointers_{};
};

// Everything the main thread shares with the audio thread, kept together.
struct AudioState {
  // The main thread lock()s it to replace rt_chain or change a route; the audio thread only tries.
  platform::TryLock chain_lock;
  std::vector<Slot*> rt_chain;  // guarded by chain_lock
  std::atomic<bool> running{false};
  // Set by the main thread before the thread starts and cleared after it ended.
  std::uint8_t* block = nullptr;
  std::uint32_t rate = 0;
  std::uint32_t max_block = 0;
  std::uint32_t period_frames = 0;
  StereoBuffer scratch_a, scratch_b, mix;
};

// Real-time: the audio thread's body. Names the thread, asks for real-time scheduling, records
// metrics 21 and 25, then runs periods until `running` is cleared.
void run_audio_thread(AudioState& audio);

}  // namespace velt::engine
