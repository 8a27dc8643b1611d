// The open_velt tool: answer with the app's status, starting the app first when it is not running.
#pragma once

#include "app_channel.h"

#include <chrono>
#include <filesystem>

namespace velt::mcp {

Reply openVelt(const AppChannel& channel, const std::filesystem::path& programPath,
               std::chrono::milliseconds pollInterval);

}  // namespace velt::mcp
