#include "tool_call.h"

#include "catalogue.h"
#include "open_app.h"

namespace velt::mcp {
namespace {

Json callResult(std::string content, bool isError) {
  Json result = {{"content", Json::array({{{"type", "text"}, {"text", std::move(content)}}})}};
  if (isError) result["isError"] = true;
  return result;
}

}  // namespace

std::string text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // The reader only produces finite numbers, so every value it gave can be written.
  return repairUtf8(writeJson(value).value_or("null"));
}

Json callTool(Json& params, const AppChannel& channel, const Settings& settings) {
  const auto nameMember = params.find("name");
  const std::string name =
      nameMember != params.end() && nameMember->is_string() ? nameMember->get<std::string>() : std::string();
  const Tool* tool = findTool(name);
  if (!tool) return callResult("Velt has no tool \"" + name + "\".", true);

  Reply reply;
  if (tool->name == "open_velt") {
    reply = openVelt(channel, settings.programPath, settings.openPollInterval);
  } else {
    const auto arguments = params.find("arguments");
    Json args = arguments != params.end() && arguments->is_object() ? std::move(*arguments) : Json::object();
    reply = channel.ask(tool->name, std::move(args));
  }
  if (!reply) return callResult(std::move(reply.error().message), true);
  return callResult(text(*reply), false);
}

}  // namespace velt::mcp
