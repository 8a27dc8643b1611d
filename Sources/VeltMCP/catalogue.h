// The constant tables of velt-mcp: what the client is told at initialize, the protocol versions it
// can agree on, and the 29 tools with the definitions "tools/list" returns.
#pragma once

#include "json_text.h"

#include <array>
#include <string_view>
#include <vector>

namespace velt::mcp {

inline constexpr std::string_view instructions =
    "Velt inserts audio plug-ins (Audio Units, VST3, CLAP) into everything this Mac plays. A chain pairs one "
    "input (an app, or All Apps) with one output (a device, or All Outputs) and holds plug-ins in order; only "
    "chains for the current output device are heard. These tools work the running Velt through the same code "
    "as its window: a change is heard at once and shows in Velt's window, and changes to chains, plug-ins and "
    "presets can be undone there or with undo. Start with status and chains: chains gives the ids the other "
    "tools take. You cannot hear the result; the person at the Mac can.";

// Newest first; the first one is the answer to a version the server does not know.
inline constexpr std::array<std::string_view, 4> protocolVersions = {
    "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

inline constexpr std::string_view serverName = "velt";
inline constexpr std::string_view serverVersion = "1";

// One argument of a tool: its JSON type ("string", "number" or "boolean") and what the agent is told.
struct PropertySchema {
  std::string_view type;
  std::string_view description;
};

struct Property {
  std::string_view name;
  PropertySchema schema;
};

struct Tool {
  std::string_view name;
  std::string_view description;
  std::vector<Property> properties;
  std::vector<std::string_view> required;
  bool readOnly = false;

  // The object "tools/list" shows for this tool.
  Json definition() const;
};

// The catalogue in its fixed order, built on first use and never changed.
const std::vector<Tool>& tools();

// The catalogue entry of that exact name, or null.
const Tool* findTool(std::string_view name);

}  // namespace velt::mcp
