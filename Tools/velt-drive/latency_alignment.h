// Delay compensation: a chain with look-ahead plug-ins gives each input frame back `latency` frames
// later. Dropping that many frames from the start of the chain's output lines output frame n up with
// input frame n. When the latency changes while rendering, the alignment follows from the period
// the change is learned: a rise drops the difference, a fall inserts that much silence.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt::drive {

class LatencyAlignment {
 public:
  explicit LatencyAlignment(std::uint64_t latency) : latency_(latency), to_drop_(latency) {}

  std::uint64_t latency() const { return latency_; }
  void change_to(std::uint64_t latency);

  // Silence to write before the next frames of the chain (after a fall), then reset.
  std::uint64_t take_silence();
  // How many of the next `frames` frames of the chain to drop at their front.
  std::size_t take_drop(std::size_t frames);

 private:
  std::uint64_t latency_;
  std::uint64_t to_drop_;
  std::uint64_t to_insert_ = 0;
};

}  // namespace velt::drive
