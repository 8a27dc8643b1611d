// What one velt-drive render is asked to do, read from its options and checked before anything runs:
// the input opened, the output's format chosen, the saved states read.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_source.h"
#include "chain_session.h"
#include "command_line.h"
#include "output_format.h"
#include "render_stream.h"
#include "state_file.h"

namespace velt::drive {

// The default period: offline renders take large periods, so the handshake's cost per period is spread
// over many frames; --realtime keeps the small period of a live stream.
inline constexpr std::uint32_t kOfflinePeriod = 4096;
inline constexpr std::uint32_t kRealtimePeriod = 128;

struct ParamSetting {
  int slot;
  std::string param;
  std::string text;
};

struct RenderRequest {
  std::optional<std::string> in;
  std::string out;
  OutputFormat format;
  OpenedSource input;
  SessionConfig session;
  StreamSettings stream;
  std::map<int, std::pair<std::string, StateFile>> states;  // by plug-in number: the file and what it holds
  std::map<int, std::string> presets;                       // by plug-in number: the preset id
  std::vector<ParamSetting> settings;
  bool json = false;
};

// Why a request cannot run, and the exit status that says so.
struct Failure {
  std::string message;
  int status;
};

std::expected<RenderRequest, Failure> read_render_request(const ParsedArgs& args);

}  // namespace velt::drive
