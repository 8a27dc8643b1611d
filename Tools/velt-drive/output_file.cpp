#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace velt::drive {
namespace {

namespace fs = std::filesystem;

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

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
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
  int fd = STDOUT_FILENO;
  if (path == "-") {
    const bool pipe = ::lseek(fd, 0, SEEK_CUR) < 0;
    if (pipe && format.container == Container::Aiff)
      return std::unexpected("AIFF cannot be written to a pipe; use --format wav or flac, or redirect to a file");
    if (pipe && format.container == Container::Wav) {
      if (!write_all(fd, open_ended_wav_header(rate, format.bits)))
        return std::unexpected(std::string("cannot write to standard output: ") + std::strerror(errno));
      info.format = SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (info.format & SF_FORMAT_SUBMASK);
    }
    output.file_.reset(sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE));
  } else {
    const fs::path target(path);
    std::error_code error;
    if (fs::is_directory(target, error)) return std::unexpected("cannot write " + path + ": it is a folder");
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd = ::mkstemp(temporary.data());
    if (fd < 0) return std::unexpected("cannot write " + path + ": " + std::strerror(errno));
    output.temporary_ = temporary;
    ::fchmod(fd, file_mode());
    output.file_.reset(sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE));
    if (!output.file_) ::close(fd);
  }
  if (!output.file_) return std::unexpected("cannot write " + path + " as " + format.describe() + ": " + sf_strerror(nullptr));
  // No PEAK chunk: it carries the time of writing, and the same render must give the same bytes.
  sf_command(output.file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (format.bits) output.quantizer_.emplace(format.bits);
  return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)),
      quantizer_(std::move(other.quantizer_)) {}

OutputFile::~OutputFile() {
  file_.reset();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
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
  if (temporary_.empty()) return {};
  if (::rename(temporary_.c_str(), path_.c_str()) != 0)
    return std::unexpected("cannot move the finished output to " + path_ + ": " + std::strerror(errno));
  temporary_.clear();
  return {};
}

}  // namespace velt::drive
