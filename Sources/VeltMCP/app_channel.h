// The request channel to the running Velt app: one connection to its agent socket per request,
// one request line out, one reply line back.
#pragma once

#include "json_text.h"

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace velt::mcp {

// Why a request got no result: the message the agent is shown, and whether the app itself answered
// (with an error), which proves it runs.
struct Failure {
  std::string message;
  bool appAnswered = false;
};

// The outcome of one request: the app's result, any JSON value, or a failure.
using Reply = std::expected<Json, Failure>;

inline constexpr std::string_view kNotRunning = "Velt is not running; open_velt opens it.";

class AppChannel {
 public:
  AppChannel(std::string socketPath, std::chrono::milliseconds timeout)
      : socketPath_(std::move(socketPath)), timeout_(timeout) {}

  // Sends {"v":1,"id":1,"op":op,"args":args} and waits for the app's reply line.
  Reply ask(std::string_view op, Json args) const;

 private:
  std::string socketPath_;
  std::chrono::milliseconds timeout_;
};

}  // namespace velt::mcp
