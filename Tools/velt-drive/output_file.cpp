#include "output_file.h"

#include <utility>

namespace velt::drive {
namespace {

void put_le(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A WAV header for a stream whose length is not known yet: the RIFF and data sizes are the largest
// value, as programs that read WAV from a pipe expect.
std::string open_ended_wav_header(std::uint32_t rate, int bits) {
  const std::uint32_t bytes_per_sample = bits ? static_cast<std::uint32_t>(bits) / 8 : 4;
  std::string h = "RIFF";
  put_le(h, 0xFFFFFFFFu, 4);
  h += "WAVEfmt ";
  put_le(h, 16, 4);
  put_le(h, bits ? 1 : 3, 2);  // whole numbers, or IEEE float
  put_le(h, 2, 2);
  put_le(h, rate, 4);
  put_le(h, rate * 2 * bytes_per_sample, 4);
  put_le(h, 2 * bytes_per_sample, 2);
  put_le(h, bytes_per_sample * 8, 2);
  h += "data";
  put_le(h, 0xFFFFFFFFu, 4);
  return h;
}

}  // namespace

std::expected<OutputFile, std::string> OutputFile::open(const std::string& path, const OutputFormat& format,
                                                        std::uint32_t rate) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = format.sndfile_format();
  OutputFile output;
  output.path_ = path;
  auto target = OutputTarget::open(path);
  if (!target) return std::unexpected(target.error());
  if (!target->seekable()) {
    if (format.container == Container::Aiff)
      return std::unexpected("AIFF cannot be written to a pipe; use --format wav or flac, or redirect to a file");
    if (format.container == Container::Wav) {
      if (auto written = target->write(open_ended_wav_header(rate, format.bits)); !written) return std::unexpected(written.error());
      info.format = SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (info.format & SF_FORMAT_SUBMASK);
    }
  }
  output.target_.emplace(std::move(*target));
  output.file_.reset(sf_open_fd(output.target_->fd(), SFM_WRITE, &info, SF_FALSE));
  if (!output.file_) return std::unexpected("cannot write " + path + " as " + format.describe() + ": " + sf_strerror(nullptr));
  // No PEAK chunk: it carries the time of writing, and the same render must give the same bytes.
  sf_command(output.file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (format.bits) output.quantizer_.emplace(format.bits);
  return output;
}

std::expected<void, std::string> OutputFile::write(const float* left, const float* right, std::size_t frames) {
  interleaved_.resize(2 * frames);
  for (std::size_t f = 0; f < frames; ++f) {
    interleaved_[2 * f] = left[f];
    interleaved_[2 * f + 1] = right[f];
  }
  sf_count_t written;
  if (quantizer_) {
    whole_.resize(2 * frames);
    for (std::size_t i = 0; i < 2 * frames; ++i) whole_[i] = quantizer_->quantize(interleaved_[i]);
    written = sf_writef_int(file_.get(), whole_.data(), static_cast<sf_count_t>(frames));
  } else {
    written = sf_writef_float(file_.get(), interleaved_.data(), static_cast<sf_count_t>(frames));
  }
  if (written != static_cast<sf_count_t>(frames))
    return std::unexpected("cannot write " + path_ + ": " + sf_strerror(file_.get()));
  return {};
}

std::expected<void, std::string> OutputFile::commit() {
  const int closed = sf_close(file_.release());
  if (closed != 0) return std::unexpected("cannot write " + path_ + ": " + sf_error_number(closed));
  return target_->commit();
}

}  // namespace velt::drive
