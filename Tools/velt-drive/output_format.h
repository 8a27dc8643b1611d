// What render writes: the container (by the output's extension or --format) and the sample format
// (--bits), checked against what each container holds.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace velt::drive {

enum class Container { Wav, Flac, Aiff, OggVorbis };
// 0 for float samples; 16, 24 or 32 for whole numbers. Ogg Vorbis has no sample format (0).
struct OutputFormat {
  Container container = Container::Wav;
  int bits = 0;
  int sndfile_format() const;  // SF_FORMAT_* major | subtype
  std::string describe() const;  // "WAV, 32-bit float"
  bool reduces() const { return bits == 16 || bits == 24; }  // below the plug-ins' float: dithered
  const char* name() const;      // "wav", "flac", "aiff", "ogg"
};

// The format for `path` ("-" is standard output) from --format (nullopt: by extension; standard output,
// a device or a pipe without a known extension defaults to WAV) and --bits (nullopt: float, or 24 for FLAC). The error says what to change.
std::expected<OutputFormat, std::string> choose_output_format(const std::string& path,
                                                              const std::optional<std::string>& format_option,
                                                              const std::optional<std::string>& bits_option);

}  // namespace velt::drive
