#include "latency_alignment.h"

#include <algorithm>
#include <utility>

namespace velt::drive {

void LatencyAlignment::change_at(std::uint64_t at, std::int64_t delta) {
  const Change change{std::max(at, position_), delta};
  auto later = std::upper_bound(changes_.begin(), changes_.end(), change.at,
                                [](std::uint64_t value, const Change& c) { return value < c.at; });
  changes_.insert(later, change);
}

void LatencyAlignment::apply(std::int64_t delta) {
  if (delta > 0) {
    const auto rise = static_cast<std::uint64_t>(delta);
    const std::uint64_t cancelled = std::min(rise, to_insert_);
    to_insert_ -= cancelled;
    to_drop_ += rise - cancelled;
    latency_ += rise;
  } else {
    const std::uint64_t fall = std::min(static_cast<std::uint64_t>(-delta), latency_);
    const std::uint64_t cancelled = std::min(fall, to_drop_);
    to_drop_ -= cancelled;
    to_insert_ += fall - cancelled;
    latency_ -= fall;
  }
}

std::vector<LatencyAlignment::Span> LatencyAlignment::align(std::size_t frames) {
  std::vector<Span> spans;
  for (std::size_t at = 0; at < frames;) {
    while (!changes_.empty() && changes_.front().at <= position_ + at) {
      apply(changes_.front().delta);
      changes_.pop_front();
    }
    std::size_t end = frames;
    if (!changes_.empty() && changes_.front().at < position_ + frames)
      end = static_cast<std::size_t>(changes_.front().at - position_);
    const auto drop = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, to_drop_));
    to_drop_ -= drop;
    at += drop;
    spans.push_back({std::exchange(to_insert_, 0), at, end - at});
    at = end;
  }
  position_ += frames;
  return spans;
}

}  // namespace velt::drive
