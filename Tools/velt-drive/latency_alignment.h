// Delay compensation: a chain with look-ahead plug-ins gives each input frame back `latency` frames
// later. Dropping that many frames from the start of the chain's output lines output frame n up with
// input frame n.
//
// A latency that changes while rendering is followed from the chain output frame where the change
// shows: a plug-in that changes its latency in the period starting at chain frame S (the engine's
// answer to poll-latency after that period says so) delays from S on by its new latency, and the
// plug-ins after it move that point later by their own latency. From there a rise by d drops the d
// frames that repeat input already written, a fall by d writes d frames of silence for the input the
// plug-in skipped; every other output frame n carries input frame n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace velt::drive {

class LatencyAlignment {
 public:
  explicit LatencyAlignment(std::uint64_t latency) : latency_(latency), to_drop_(latency) {}

  std::uint64_t latency() const { return latency_; }
  // The chain's latency changes by `delta` frames from chain output frame `at` on (`at` not before
  // the frames already given to `align`).
  void change_at(std::uint64_t at, std::int64_t delta);

  // One step of the lined-up output: `silence` frames of silence, then the frames [from, from + count)
  // of the chain's output of this period.
  struct Span {
    std::uint64_t silence;
    std::size_t from;
    std::size_t count;
  };
  // What the next `frames` frames of the chain's output become, in order.
  std::vector<Span> align(std::size_t frames);

 private:
  struct Change {
    std::uint64_t at;
    std::int64_t delta;
  };
  void apply(std::int64_t delta);

  std::uint64_t latency_;
  std::uint64_t to_drop_;
  std::uint64_t to_insert_ = 0;
  std::uint64_t position_ = 0;  // chain output frames given to align so far
  std::deque<Change> changes_;  // in the order of `at`
};

}  // namespace velt::drive
