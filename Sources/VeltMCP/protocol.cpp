#include "protocol.h"

#include "catalogue.h"
#include "tool_call.h"

#include <algorithm>
#include <exception>

namespace velt::mcp {
namespace {

constexpr int kParseError = -32700;
constexpr int kMethodNotFound = -32601;

Json initializeResult(const Json& params) {
  std::string_view version = protocolVersions.front();
  if (const auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string()) {
    const std::string& text = asked->get_ref<const std::string&>();
    if (std::ranges::find(protocolVersions, text) != protocolVersions.end()) version = text;
  }
  return {{"protocolVersion", version},
          {"capabilities", {{"tools", Json::object()}}},
          {"serverInfo", {{"name", serverName}, {"version", serverVersion}}},
          {"instructions", instructions}};
}

const Json& toolsListResult() {
  static const Json result = [] {
    Json definitions = Json::array();
    for (const Tool& tool : tools()) definitions.push_back(tool.definition());
    return Json{{"tools", std::move(definitions)}};
  }();
  return result;
}

Json errorObject(int code, std::string message) { return {{"code", code}, {"message", std::move(message)}}; }

}  // namespace

Server::Server(Settings settings)
    : settings_(std::move(settings)), channel_(settings_.socketPath, settings_.requestTimeout) {}

std::optional<std::string> Server::respond(std::string_view line) {
  try {
    Json message = Json::parse(repairUtf8(line), nullptr, false);
    if (message.is_object()) {
      std::optional<Json> response = handle(message);
      return response ? writeJson(*response) : std::nullopt;
    }
    if (line.empty()) return std::nullopt;
    return writeJson({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", errorObject(kParseError, "Parse error")}});
  } catch (const std::exception&) {
    return std::nullopt;  // a response that cannot be built is not written
  }
}

std::optional<Json> Server::handle(Json& message) {
  const auto methodMember = message.find("method");
  const std::string method =
      methodMember != message.end() && methodMember->is_string() ? methodMember->get<std::string>() : std::string();
  const auto id = message.find("id");
  if (id == message.end()) return std::nullopt;
  Json params = Json::object();
  if (const auto given = message.find("params"); given != message.end() && given->is_object())
    params = std::move(*given);

  Json response = Json::object();
  response["jsonrpc"] = "2.0";
  response["id"] = std::move(*id);  // moved, not copied: an id may be nested arbitrarily deep
  if (method == "initialize") {
    response["result"] = initializeResult(params);
  } else if (method == "ping") {
    response["result"] = Json::object();
  } else if (method == "tools/list") {
    response["result"] = toolsListResult();
  } else if (method == "tools/call") {
    response["result"] = callTool(params, channel_, settings_);
  } else {
    response["error"] = errorObject(kMethodNotFound, "Method not found: " + method);
  }
  return response;
}

}  // namespace velt::mcp
