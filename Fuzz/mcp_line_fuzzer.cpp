// Lines into velt-mcp's JSON-RPC server, one per line feed, answered with the JSON text writer. The
// app is never there: its socket and its program are paths that do not exist, and the waits are
// short, so a tool call fails at once.
#include <cstdint>
#include <string_view>

#include "json_text.h"
#include "protocol.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velt::mcp::Settings settings;
  settings.socketPath = "/nonexistent/velt-fuzz/agent.sock";
  settings.programPath = "/nonexistent/velt-fuzz/Velt.app/Contents/Helpers/velt-mcp";
  settings.requestTimeout = std::chrono::milliseconds(10);
  settings.openPollInterval = std::chrono::milliseconds(0);
  velt::mcp::Server server(settings);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    server.respond(line);
    const velt::mcp::Json parsed = velt::mcp::Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded()) velt::mcp::writeJson(parsed);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
