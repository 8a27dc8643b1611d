// The asking end of the agent socket, for `Velt --ask`, for a second Velt checking the first, and for
// tests: one connection per request, one request line out, one reply line back.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velt::agent {

using Json = nlohmann::json;

// What a running Velt answered: its result, or the error sentence it gave instead.
struct AgentReply {
  bool isError = false;
  Json result;
  std::string error;
};

// Why no reply came.
struct AskFailure {
  enum class Kind { NotRunning, NoAnswer };
  Kind kind = Kind::NotRunning;
  std::string message;
};

// Sends {"v":1,"id":1,"op":op,"args":args} to the socket at `socket` and reads the reply line.
std::expected<AgentReply, AskFailure> ask_agent(const std::filesystem::path& socket, std::string_view op, const Json& args,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Sends `bytes` as they are and returns everything the other end writes until it closes its end or
// the time-out ends the wait; empty when nothing listens. For tests of requests no client would make.
std::string exchange_raw(const std::filesystem::path& socket, std::string_view bytes,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace velt::agent
