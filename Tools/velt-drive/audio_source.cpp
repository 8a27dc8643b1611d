#include "audio_source.h"

#include <sndfile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "test_signal.h"

namespace velt::drive {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

class SoundFileSource final : public AudioSource {
 public:
  SoundFileSource(SNDFILE* file, const SF_INFO& info, ChannelPair pick) : file_(file), channels_(info.channels), pick_(pick) {
    rate_ = static_cast<std::uint32_t>(info.samplerate);
    frames_ = static_cast<std::uint64_t>(info.frames);
  }

  std::expected<std::size_t, std::string> read(float* left, float* right, std::size_t frames) override {
    interleaved_.resize(frames * static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_float(file_.get(), interleaved_.data(), static_cast<sf_count_t>(frames));
    if (got < 0 || sf_error(file_.get()) != SF_ERR_NO_ERROR)
      return std::unexpected(std::string("cannot read the input: ") + sf_strerror(file_.get()));
    const auto step = static_cast<std::size_t>(channels_);
    for (std::size_t f = 0; f < static_cast<std::size_t>(got); ++f) {
      left[f] = interleaved_[f * step + static_cast<std::size_t>(pick_.left)];
      right[f] = interleaved_[f * step + static_cast<std::size_t>(pick_.right)];
    }
    return static_cast<std::size_t>(got);
  }

 private:
  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  int channels_;
  ChannelPair pick_;
  std::vector<float> interleaved_;
};

class TestSignalSource final : public AudioSource {
 public:
  TestSignalSource(std::uint32_t rate, std::uint64_t frames) : signal_(rate) {
    rate_ = rate;
    frames_ = frames;
  }
  std::expected<std::size_t, std::string> read(float* left, float* right, std::size_t frames) override {
    const std::size_t count = std::min<std::uint64_t>(frames, frames_ - done_);
    signal_.fill(left, right, count);
    done_ += count;
    return count;
  }

 private:
  TestSignal signal_;
  std::uint64_t done_ = 0;
};

// libsndfile reads a file whose data is shorter than its header says up to where it ends, and notes
// the mismatch in its log as "(should be N)".
std::optional<std::string> truncation_warning(SNDFILE* file, const std::string& path, sf_count_t frames) {
  char log[4096] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  const std::string text(log);
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if ((line.starts_with("data") || line.starts_with("SSND")) && line.find("should be") != std::string::npos)
      return path + " is shorter than its header says (" + line + "): it looks truncated; rendering the " +
             std::to_string(frames) + " frames it holds";
  }
  return std::nullopt;
}

std::optional<int> channel_number(std::string_view text) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1 || number > 1024) return std::nullopt;
  return number - 1;
}

}  // namespace

std::expected<ChannelPair, std::string> parse_channel_pair(const std::string& text) {
  const auto comma = text.find(',');
  auto left = channel_number(std::string_view(text).substr(0, comma));
  auto right = comma == std::string::npos ? left : channel_number(std::string_view(text).substr(comma + 1));
  if (!left || !right) return std::unexpected("--channels takes two channel numbers such as 1,2 (or one, for dual mono), not \"" + text + "\"");
  return ChannelPair{*left, *right};
}

std::expected<OpenedSource, std::string> open_sound_file(const std::string& path, std::optional<ChannelPair> pick) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return std::unexpected("cannot read " + path + ": " + sf_strerror(nullptr));
  std::unique_ptr<SNDFILE, SndfileCloser> owned(file);
  if (info.channels < 1 || info.samplerate <= 0) return std::unexpected("cannot read " + path + ": no audio");
  const int channels = info.channels;
  if (!pick && channels > 2)
    return std::unexpected(path + " has " + std::to_string(channels) +
                           " channels; velt-drive renders two: pick them with --channels, e.g. --channels 1,2");
  ChannelPair chosen = pick.value_or(channels == 1 ? ChannelPair{0, 0} : ChannelPair{0, 1});
  if (chosen.left >= channels || chosen.right >= channels)
    return std::unexpected(path + " has " + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") +
                           "; --channels names one beyond them");
  OpenedSource opened;
  opened.warning = truncation_warning(file, path, info.frames);
  opened.file_channels = channels;
  opened.source = std::make_unique<SoundFileSource>(owned.release(), info, chosen);
  return opened;
}

std::unique_ptr<AudioSource> open_test_signal(std::uint32_t rate, double seconds) {
  return std::make_unique<TestSignalSource>(rate, static_cast<std::uint64_t>(std::llround(seconds * rate)));
}

}  // namespace velt::drive
