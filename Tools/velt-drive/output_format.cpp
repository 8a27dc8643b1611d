#include "output_format.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "output_target.h"

namespace velt::drive {
namespace {

struct ContainerInfo {
  Container container;
  const char* name;
  const char* label;
  int sndfile_major;
  std::initializer_list<const char*> extensions;
};

const ContainerInfo kContainers[] = {
    {Container::Wav, "wav", "WAV", SF_FORMAT_WAV, {".wav", ".wave"}},
    {Container::Flac, "flac", "FLAC", SF_FORMAT_FLAC, {".flac"}},
    {Container::Aiff, "aiff", "AIFF", SF_FORMAT_AIFF, {".aif", ".aiff"}},
    {Container::OggVorbis, "ogg", "Ogg Vorbis", SF_FORMAT_OGG, {".ogg", ".oga"}},
};

const ContainerInfo& info_of(Container container) {
  return *std::find_if(std::begin(kContainers), std::end(kContainers),
                       [&](const ContainerInfo& c) { return c.container == container; });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::expected<Container, std::string> container_named(const std::string& name) {
  for (const auto& c : kContainers)
    if (lower(name) == c.name) return c.container;
  return std::unexpected("--format takes wav, flac, aiff or ogg, not \"" + name + "\"");
}

std::expected<Container, std::string> container_of_path(const std::string& path) {
  const std::string extension = lower(std::filesystem::path(path).extension().string());
  for (const auto& c : kContainers)
    for (const char* e : c.extensions)
      if (extension == e) return c.container;
  return std::unexpected("cannot tell the format of " + path +
                         " from its extension (.wav, .flac, .aiff, .ogg); name one with --format");
}

}  // namespace

std::expected<OutputFormat, std::string> choose_output_format(const std::string& path,
                                                              const std::optional<std::string>& format_option,
                                                              const std::optional<std::string>& bits_option) {
  auto container = format_option ? container_named(*format_option) : container_of_path(path);
  if (!format_option && !container && is_stream_target(path)) container = Container::Wav;
  if (!container) return std::unexpected(container.error());
  OutputFormat format{*container, *container == Container::Flac ? 24 : 0};
  if (!bits_option) return format;
  if (*container == Container::OggVorbis) return std::unexpected("Ogg Vorbis has no sample format; leave out --bits");
  const std::string bits = lower(*bits_option);
  if (bits == "float") format.bits = 0;
  else if (bits == "16" || bits == "24" || bits == "32") format.bits = std::stoi(bits);
  else return std::unexpected("--bits takes 16, 24, 32 or float, not \"" + *bits_option + "\"");
  if (*container == Container::Flac && (format.bits == 0 || format.bits == 32))
    return std::unexpected("FLAC holds 16 or 24 bits; use --bits 16 or 24, or another format");
  return format;
}

int OutputFormat::sndfile_format() const {
  if (container == Container::OggVorbis) return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  const int subtype = bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : bits == 32 ? SF_FORMAT_PCM_32 : SF_FORMAT_FLOAT;
  return info_of(container).sndfile_major | subtype;
}

const char* OutputFormat::name() const { return info_of(container).name; }

std::string OutputFormat::describe() const {
  std::string text = info_of(container).label;
  if (container == Container::OggVorbis) return text;
  return text + ", " + (bits ? std::to_string(bits) + "-bit" + (reduces() ? " with TPDF dither" : "") : "32-bit float");
}

}  // namespace velt::drive
