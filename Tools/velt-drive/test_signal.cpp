// The generated test signal and level measurement.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "stereo_audio.h"

namespace velt::drive {
namespace {

double db_from_gain(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : -INFINITY; }

// A small deterministic noise source (xorshift), uniform in [-1, 1).
struct Noise {
  std::uint32_t state = 0x9E3779B9u;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

}  // namespace

StereoAudio generated_test_signal(std::uint32_t rate, double seconds) {
  StereoAudio audio;
  audio.rate = rate;
  audio.resize(static_cast<std::size_t>(std::llround(seconds * rate)));
  struct Tone {
    double hz, gain, right_phase;
  };
  const Tone tones[] = {{110.0, 0.12, 0.0}, {440.0, 0.08, 0.5}, {3000.0, 0.05, 1.0}};
  const double two_pi = 2.0 * std::numbers::pi;
  Noise noise;
  for (std::size_t f = 0; f < audio.frames(); ++f) {
    const double t = static_cast<double>(f) / rate;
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
      left += edge * (burst + 0.2 * noise.next());
      right += edge * (burst + 0.2 * noise.next());
    }
    audio.left[f] = static_cast<float>(left);
    audio.right[f] = static_cast<float>(right);
  }
  return audio;
}

Levels measure_levels(const StereoAudio& audio) {
  double peak = 0, sum_of_squares = 0;
  for (const auto* channel : {&audio.left, &audio.right}) {
    for (float sample : *channel) {
      peak = std::max(peak, static_cast<double>(std::fabs(sample)));
      sum_of_squares += static_cast<double>(sample) * sample;
    }
  }
  const std::size_t count = 2 * audio.frames();
  const double rms = count ? std::sqrt(sum_of_squares / static_cast<double>(count)) : 0.0;
  return {db_from_gain(peak), db_from_gain(rms)};
}

std::string describe_levels(const Levels& levels) {
  char text[96];
  std::snprintf(text, sizeof text, "peak %7.2f dBFS   RMS %7.2f dBFS", levels.peak_dbfs, levels.rms_dbfs);
  return text;
}

}  // namespace velt::drive
