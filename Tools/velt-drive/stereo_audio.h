// Stereo audio held in memory: two non-interleaved channels at one sample rate.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "level_meter.h"

namespace velt::drive {

struct StereoAudio {
  std::uint32_t rate = 0;
  std::vector<float> left;
  std::vector<float> right;

  std::size_t frames() const { return left.size(); }
  void resize(std::size_t frames) {
    left.resize(frames);
    right.resize(frames);
  }
};

// Reads a whole sound file libsndfile understands (for tests and benchmarks; render streams its input).
// Mono is copied to both channels; beyond two channels only the first two are kept.
std::expected<StereoAudio, std::string> read_audio_file(const std::string& path);
// Writes a stereo WAV file of 32-bit floats.
std::expected<void, std::string> write_wav_file(const std::string& path, const StereoAudio& audio);

// A test signal that makes dynamics and EQ plug-ins visibly act: three steady tones at a moderate level,
// with a loud burst of noise and tone in the second half of every second. Always the same samples.
StereoAudio generated_test_signal(std::uint32_t rate, double seconds);

// Peak and RMS over both channels together, in dB relative to full scale (1.0).
Levels measure_levels(const StereoAudio& audio);

}  // namespace velt::drive
