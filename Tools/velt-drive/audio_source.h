// render's input, read one period at a time so that memory does not grow with the file: a sound file
// libsndfile reads, or the generated test signal.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace velt::drive {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  std::uint32_t rate() const { return rate_; }
  std::uint64_t frames() const { return frames_; }  // how many read() will give in all
  // Up to `frames` frames into both channels; fewer only at the end.
  virtual std::expected<std::size_t, std::string> read(float* left, float* right, std::size_t frames) = 0;

 protected:
  std::uint32_t rate_ = 0;
  std::uint64_t frames_ = 0;
};

// Two channels of a file, counted from 0.
struct ChannelPair {
  int left = 0;
  int right = 1;
};
// "A,B" (or "A" for dual mono), counted from 1 as people count channels.
std::expected<ChannelPair, std::string> parse_channel_pair(const std::string& text);

struct OpenedSource {
  std::unique_ptr<AudioSource> source;
  std::optional<std::string> warning;  // e.g. a file shorter than its header says
  int file_channels = 0;
};

// A mono file plays on both sides; a stereo file as it is; a file with more channels needs `pick`.
std::expected<OpenedSource, std::string> open_sound_file(const std::string& path, std::optional<ChannelPair> pick);
std::unique_ptr<AudioSource> open_test_signal(std::uint32_t rate, double seconds);

}  // namespace velt::drive
