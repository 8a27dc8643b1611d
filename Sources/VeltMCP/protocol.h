// JSON-RPC 2.0 over lines: what velt-mcp answers to each incoming line.
#pragma once

#include "app_channel.h"
#include "settings.h"

#include <optional>
#include <string>
#include <string_view>

namespace velt::mcp {

class Server {
 public:
  explicit Server(Settings settings);

  // The response line (without its line feed) for one input line, or nothing when the line is empty,
  // is a notification, or its response cannot be written.
  std::optional<std::string> respond(std::string_view line);

 private:
  // The response object for one request or notification; nothing for a notification.
  std::optional<Json> handle(Json& message);

  Settings settings_;
  AppChannel channel_;
};

}  // namespace velt::mcp
