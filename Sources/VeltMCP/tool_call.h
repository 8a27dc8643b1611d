// "tools/call": the tool's run through the app channel and the text the agent reads.
#pragma once

#include "app_channel.h"
#include "settings.h"

namespace velt::mcp {

// The agent-facing form of a value: a string as it is; anything else as compact JSON with sorted
// keys and every double in its shortest round-trip form (a bare number, boolean or null prints as
// its JSON literal).
std::string text(const Json& value);

// The MCP call result for the params of a "tools/call" request: {"content":[{"type":"text","text":...}]}
// plus "isError":true when the call failed.
Json callTool(Json& params, const AppChannel& channel, const Settings& settings);

}  // namespace velt::mcp
