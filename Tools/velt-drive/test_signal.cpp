// The generated test signal and level measurement.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "level_meter.h"
#include "stereo_audio.h"
#include "test_signal.h"

namespace velt::drive {

double db_from_gain(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : -INFINITY; }

void TestSignal::fill(float* left_out, float* right_out, std::size_t frames) {
  struct Tone {
    double hz, gain, right_phase;
  };
  const Tone tones[] = {{110.0, 0.12, 0.0}, {440.0, 0.08, 0.5}, {3000.0, 0.05, 1.0}};
  const double two_pi = 2.0 * std::numbers::pi;
  // Uniform in [-1, 1).
  auto noise = [this] {
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    return static_cast<float>(noise_) / 2147483648.0f - 1.0f;
  };
  for (std::size_t i = 0; i < frames; ++i, ++frame_) {
    const double t = static_cast<double>(frame_) / rate_;
    double left = 0, right = 0;
    for (const Tone& tone : tones) {
      left += tone.gain * std::sin(two_pi * tone.hz * t);
      right += tone.gain * std::sin(two_pi * tone.hz * t + tone.right_phase);
    }
    // From 0.5 s to 0.75 s of every second: a burst near full scale (peaks stay below 1), with 5 ms edges.
    const double in_second = t - std::floor(t);
    if (in_second >= 0.5 && in_second < 0.75) {
      const double edge = std::min({1.0, (in_second - 0.5) / 0.005, (0.75 - in_second) / 0.005});
      const double burst = 0.5 * std::sin(two_pi * 1000.0 * t);
      left += edge * (burst + 0.2 * noise());
      right += edge * (burst + 0.2 * noise());
    }
    left_out[i] = static_cast<float>(left);
    right_out[i] = static_cast<float>(right);
  }
}

StereoAudio generated_test_signal(std::uint32_t rate, double seconds) {
  StereoAudio audio;
  audio.rate = rate;
  audio.resize(static_cast<std::size_t>(std::llround(seconds * rate)));
  TestSignal(rate).fill(audio.left.data(), audio.right.data(), audio.frames());
  return audio;
}

void LevelMeter::add(const float* left, const float* right, std::size_t frames) {
  for (const float* channel : {left, right}) {
    for (std::size_t i = 0; i < frames; ++i) {
      peak_ = std::max(peak_, static_cast<double>(std::fabs(channel[i])));
      sum_of_squares_ += static_cast<double>(channel[i]) * channel[i];
    }
  }
  samples_ += 2 * frames;
}

Levels LevelMeter::levels() const {
  const double rms = samples_ ? std::sqrt(sum_of_squares_ / static_cast<double>(samples_)) : 0.0;
  return {db_from_gain(peak_), db_from_gain(rms)};
}

Levels measure_levels(const StereoAudio& audio) {
  LevelMeter meter;
  meter.add(audio.left.data(), audio.right.data(), audio.frames());
  return meter.levels();
}

std::string describe_levels(const Levels& levels) {
  char text[96];
  std::snprintf(text, sizeof text, "peak %7.2f dBFS   RMS %7.2f dBFS", levels.peak_dbfs, levels.rms_dbfs);
  return text;
}

}  // namespace velt::drive
