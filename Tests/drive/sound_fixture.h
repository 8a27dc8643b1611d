// Small sound files for the velt-drive tests, written and read back through libsndfile.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velt::drive::testing {

// Writes `frames` frames of `channels` channels as 32-bit float WAV; sample(frame, channel) gives each.
inline bool write_sound(const std::string& path, int channels, std::uint32_t rate, std::size_t frames,
                        const std::function<float(std::size_t, int)>& sample) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> interleaved(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) interleaved[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = sample(f, c);
  const bool written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames)) == static_cast<sf_count_t>(frames);
  return sf_close(file) == 0 && written;
}

// libsndfile's format word of a file (major format | subtype), 0 when it cannot be read.
inline int sound_format(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return 0;
  sf_close(file);
  return info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK);
}

// The frame of the loudest sample of either channel.
template <typename Audio>
std::size_t loudest_frame(const Audio& audio) {
  std::size_t at = 0;
  float peak = -1;
  for (std::size_t f = 0; f < audio.frames(); ++f) {
    const float level = std::max(std::fabs(audio.left[f]), std::fabs(audio.right[f]));
    if (level > peak) peak = level, at = f;
  }
  return at;
}

}  // namespace velt::drive::testing
