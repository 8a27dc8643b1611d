#include "ask_command.h"

#include "agent_client.h"

#include <ostream>

namespace velt::agent {

int run_ask(std::span<const std::string> arguments, const std::filesystem::path& socket, std::ostream& out,
            std::ostream& errors) {
  static constexpr const char* kUsage = "usage: Velt --ask OP [ARGS-JSON], for example: Velt --ask find_plugins '{\"search\":\"reverb\"}'\n";
  if (arguments.empty() || arguments.size() > 2 || arguments[0].empty()) {
    errors << kUsage;
    return 2;
  }
  Json args = Json::object();
  if (arguments.size() == 2) {
    args = Json::parse(arguments[1], nullptr, false);
    if (!args.is_object()) {
      errors << "Velt: the arguments must be one JSON object, such as '{\"plugin\":3}'.\n" << kUsage;
      return 2;
    }
  }
  const auto reply = ask_agent(socket, arguments[0], args);
  if (!reply) {
    errors << "Velt: " << reply.error().message << "\n";
    return 1;
  }
  if (reply->isError) {
    errors << "Velt: " << reply->error << "\n";
    return 1;
  }
  if (reply->result.is_string()) out << reply->result.get<std::string>() << "\n";
  else out << reply->result.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace velt::agent
