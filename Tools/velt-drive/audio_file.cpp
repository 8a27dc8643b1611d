// Sound files through libsndfile.
#include <sndfile.h>

#include <memory>

#include "stereo_audio.h"

namespace velt::drive {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

}  // namespace

std::expected<StereoAudio, std::string> read_audio_file(const std::string& path) {
  SF_INFO info{};
  SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return std::unexpected("cannot read " + path + ": " + sf_strerror(nullptr));
  if (info.channels < 1 || info.samplerate <= 0) return std::unexpected("cannot read " + path + ": no audio");

  std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  sf_count_t got = sf_readf_float(file.get(), interleaved.data(), info.frames);
  if (got < 0) return std::unexpected("cannot read " + path + ": " + sf_strerror(file.get()));

  StereoAudio audio;
  audio.rate = static_cast<std::uint32_t>(info.samplerate);
  audio.resize(static_cast<std::size_t>(got));
  const std::size_t step = static_cast<std::size_t>(info.channels);
  for (std::size_t f = 0; f < audio.frames(); ++f) {
    audio.left[f] = interleaved[f * step];
    audio.right[f] = interleaved[f * step + (step > 1 ? 1 : 0)];
  }
  return audio;
}

std::expected<void, std::string> write_wav_file(const std::string& path, const StereoAudio& audio) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.rate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SndfileHandle file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) return std::unexpected("cannot write " + path + ": " + sf_strerror(nullptr));

  std::vector<float> interleaved(2 * audio.frames());
  for (std::size_t f = 0; f < audio.frames(); ++f) {
    interleaved[2 * f] = audio.left[f];
    interleaved[2 * f + 1] = audio.right[f];
  }
  auto frames = static_cast<sf_count_t>(audio.frames());
  if (sf_writef_float(file.get(), interleaved.data(), frames) != frames)
    return std::unexpected("cannot write " + path + ": " + sf_strerror(file.get()));
  return {};
}

}  // namespace velt::drive
