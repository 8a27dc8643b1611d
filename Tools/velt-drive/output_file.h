// render's output, opened before any audio is processed so that a folder that does not exist or a
// format libsndfile refuses shows at once. Where it goes is an OutputTarget: a file is written under a
// temporary name and moved into place by commit(); anything else (an error, an interruption) removes
// it. A pipe (standard output, a FIFO) gets WAV with an open-ended header, or FLAC or Ogg as they stream.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output_format.h"
#include "output_target.h"
#include "sample_quantizer.h"

namespace velt::drive {

class OutputFile {
 public:
  static std::expected<OutputFile, std::string> open(const std::string& path, const OutputFormat& format,
                                                     std::uint32_t rate);
  OutputFile(OutputFile&& other) noexcept = default;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile() = default;  // without commit: closes and removes the temporary file

  std::expected<void, std::string> write(const float* left, const float* right, std::size_t frames);
  // Finishes the file and moves it into place.
  std::expected<void, std::string> commit();

  // Samples clipped at full scale on the way to whole numbers.
  std::uint64_t clipped() const { return quantizer_ ? quantizer_->clipped() : 0; }

 private:
  struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };
  OutputFile() = default;
  std::string path_;
  std::optional<OutputTarget> target_;
  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  std::optional<SampleQuantizer> quantizer_;
  std::vector<float> interleaved_;
  std::vector<std::int32_t> whole_;
};

}  // namespace velt::drive
