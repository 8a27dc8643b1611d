#include "latency_alignment.h"

#include <algorithm>
#include <utility>

namespace velt::drive {

void LatencyAlignment::change_to(std::uint64_t latency) {
  if (latency > latency_) {
    const std::uint64_t rise = latency - latency_;
    const std::uint64_t cancelled = std::min(rise, to_insert_);
    to_insert_ -= cancelled;
    to_drop_ += rise - cancelled;
  } else {
    const std::uint64_t fall = latency_ - latency;
    const std::uint64_t cancelled = std::min(fall, to_drop_);
    to_drop_ -= cancelled;
    to_insert_ += fall - cancelled;
  }
  latency_ = latency;
}

std::uint64_t LatencyAlignment::take_silence() { return std::exchange(to_insert_, 0); }

std::size_t LatencyAlignment::take_drop(std::size_t frames) {
  const auto drop = static_cast<std::size_t>(std::min<std::uint64_t>(frames, to_drop_));
  to_drop_ -= drop;
  return drop;
}

}  // namespace velt::drive
