// The --set options of the velt-drive subcommands: "PARAM=TEXT" for a command about one plug-in,
// "N:PARAM=TEXT" (and other "N:..." options) for a chain, where N numbers the plug-ins from 1.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "chain_session.h"

namespace velt::drive {

// Splits "PARAM=TEXT" at its first '='.
std::expected<std::pair<std::string, std::string>, std::string> parse_assignment(const std::string& text);

// Splits "N:REST" into the plug-in number N (1 to `plugin_count`) and REST; nothing when N is missing,
// not a number or out of range.
std::optional<std::pair<int, std::string>> parse_numbered(const std::string& text, std::size_t plugin_count);

struct Assignment {
  std::string param;  // id or name
  std::string text;   // the text the plug-in reads
};
// Every --set PARAM=TEXT of a command about one plug-in; the first malformed one is the error.
std::expected<std::vector<Assignment>, std::string> parse_assignments(std::span<const std::string> texts);

// Sets the values on slot `slot_id`, in order; the error names the parameter that failed. In a session
// without audio each value is read back, since a plug-in may take settings only with processed audio.
std::expected<void, std::string> apply_assignments(ChainSession& session, int slot_id,
                                                   std::span<const Assignment> assignments);

}  // namespace velt::drive
