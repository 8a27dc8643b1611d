#include "tail_gate.h"

#include <algorithm>
#include <cmath>

#include "level_meter.h"

namespace velt::drive {

TailGate::TailGate(std::uint64_t input_frames, std::uint32_t rate, std::optional<double> fixed_seconds, Sink sink)
    : input_frames_(input_frames),
      limit_(input_frames + static_cast<std::uint64_t>(std::llround(fixed_seconds.value_or(kTailCapSeconds) * rate))),
      quiet_frames_(static_cast<std::uint64_t>(std::llround(kTailQuietSeconds * rate))),
      fixed_(fixed_seconds.has_value()),
      sink_(std::move(sink)),
      recent_peaks_(std::max<std::uint64_t>(quiet_frames_, 1), 0.0f) {
  done_ = fixed_ && limit_ == 0;
}

std::expected<void, std::string> TailGate::write(const float* left, const float* right, std::size_t frames) {
  if (frames == 0) return {};
  if (auto written = sink_(left, right, frames); !written) return written;
  written_ += frames;
  for (std::size_t i = 0; i < frames; ++i) {
    recent_peaks_[recent_at_] = std::max(std::fabs(left[i]), std::fabs(right[i]));
    recent_at_ = (recent_at_ + 1) % recent_peaks_.size();
  }
  return {};
}

std::expected<void, std::string> TailGate::flush_held() {
  auto written = write(held_left_.data(), held_right_.data(), held_left_.size());
  held_left_.clear();
  held_right_.clear();
  return written;
}

std::expected<void, std::string> TailGate::take(const float* left, const float* right, std::size_t frames) {
  std::size_t i = 0;
  // The input's own length, a fixed tail and the declared tail pass unchanged up to their end.
  const std::uint64_t straight_to =
      fixed_ ? limit_ : std::min(limit_, input_frames_ + std::min(declared_, limit_ - input_frames_));
  if (position_ < straight_to) {
    i = static_cast<std::size_t>(std::min<std::uint64_t>(frames, straight_to - position_));
    if (auto written = write(left, right, i); !written) return written;
    position_ += i;
  }
  if (fixed_) {
    done_ = position_ >= limit_;
    return {};
  }
  const float quiet_below = static_cast<float>(std::pow(10.0, kTailQuietDbfs / 20.0));
  std::size_t loud_from = i;
  for (; i < frames && !done_; ++i, ++position_) {
    if (position_ >= limit_) {
      done_ = true;
      break;
    }
    const bool quiet = std::fabs(left[i]) < quiet_below && std::fabs(right[i]) < quiet_below;
    if (!quiet) {
      if (!held_left_.empty())
        if (auto flushed = flush_held(); !flushed) return flushed;
      continue;
    }
    if (auto written = write(left + loud_from, right + loud_from, i - loud_from); !written) return written;
    loud_from = i + 1;
    held_left_.push_back(left[i]);
    held_right_.push_back(right[i]);
    if (held_left_.size() >= quiet_frames_) {
      reached_quiet_ = true;
      done_ = true;
    }
  }
  if (!reached_quiet_) {
    if (auto written = write(left + loud_from, right + loud_from, i - std::min(i, loud_from)); !written) return written;
    if (done_)  // the cap: what was held is part of the output
      if (auto flushed = flush_held(); !flushed) return flushed;
  }
  return {};
}

TailReport TailGate::report() const {
  TailReport report;
  report.frames = written_ - std::min(written_, input_frames_);
  report.fixed = fixed_;
  report.declared_frames = declared_;
  report.end = fixed_ ? TailEnd::Fixed : reached_quiet_ ? TailEnd::Quiet : TailEnd::Cap;
  const float peak = written_ ? *std::max_element(recent_peaks_.begin(), recent_peaks_.end()) : 0.0f;
  report.end_peak_dbfs = db_from_gain(peak);
  return report;
}

}  // namespace velt::drive
