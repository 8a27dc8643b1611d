// One JACK period through the engine, on the JACK process thread: every source's input written into
// the shared block, the period offered (2) and the engine woken, its completion (4) waited for until a
// deadline inside the period, the output read. When no engine is attached, the engine has not finished
// by the deadline, or it reports a period it could not process, the period plays the dry signal (the
// sources mixed) instead, and is counted.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "block_layout.h"
#include "shared_block.h"

namespace velt::app {

// What the process callback hands over: each source's two input channels (null where Velt has no
// ports for that source), the two output channels and the frame count.
struct PeriodBuffers {
  std::array<std::array<const float*, 2>, block::kSources> inputs{};
  std::array<float*, 2> outputs{};
  std::uint32_t frames = 0;
};

struct PeriodCounts {
  std::uint64_t periods = 0;    // every period the callback ran
  std::uint64_t processed = 0;  // the engine's output played
  std::uint64_t dry = 0;        // the dry signal played, for whatever reason
  std::uint64_t missed = 0;     // of those, an engine that had not finished by the deadline
};

class AudioPeriod {
 public:
  // Main thread: the engine behind `block` is prepared for periods of `frames` at `rate`; periods of
  // that size go to it from now on. The block outlives the attachment.
  void attach(client::SharedBlock& block, std::uint32_t frames, std::uint32_t rate);
  // Main thread: no period uses the block any more once this returns (it waits out the one running).
  void detach();
  bool attached() const { return block_.load(std::memory_order_acquire) != nullptr; }
  // Any thread.
  PeriodCounts counts() const;

  // Real-time: the period itself.
  void run_RT(const PeriodBuffers& buffers);

 private:
  bool process_RT(client::SharedBlock& block, const PeriodBuffers& buffers);
  static void play_dry_RT(const PeriodBuffers& buffers);

  std::atomic<client::SharedBlock*> block_{nullptr};
  std::atomic<std::uint32_t> frames_{0};
  std::atomic<std::uint64_t> budget_ns_{0};
  std::atomic<bool> in_period_{false};
  std::atomic<std::uint64_t> periods_{0}, processed_{0}, dry_{0}, missed_{0};
  std::uint64_t cycle_ = 0;  // the process thread's own
};

}  // namespace velt::app
