#include "host/command_dispatch.h"

#include <optional>
#include <string>
#include <utility>

#include "host/editor_commands.h"
#include "host/json_fields.h"
#include "host/json_line.h"
#include "host/param_bridge.h"
#include "host/prepare_commands.h"
#include "host/scan_command.h"
#include "host/slot_commands.h"
#include "host/working_slot.h"

namespace velt::engine {

namespace {

using Handler = void (*)(Host&, const Json&);

void cmdPing(Host& host, const Json& command) {
  host.channel.sendEvent({{"event", "pong"},
                          {"graphRevision", echoed(command, "graphRevision", 0)},
                          {"shutdown", echoed(command, "shutdown", false)}});
}

constexpr std::pair<std::string_view, Handler> kCommands[] = {
    {"ping", cmdPing},
    {"scan", cmdScan},
    {"add-slot", cmdAddSlot},
    {"remove-slot", cmdRemoveSlot},
    {"set-order", cmdSetOrder},
    {"set-bypass", cmdSetBypass},
    {"set-route", cmdSetRoute},
    {"poll-latency", cmdPollLatency},
    {"prepare", cmdPrepare},
    {"unprepare", cmdUnprepare},
    {"list-params", cmdListParams},
    {"set-param", cmdSetParam},
    {"get-state", cmdGetState},
    {"restore-state", cmdRestoreState},
    {"list-presets", cmdListPresets},
    {"load-preset", cmdLoadPreset},
    {"open-editor", cmdOpenEditor},
    {"close-editor", cmdCloseEditor},
    {"update-editor", cmdUpdateEditor},
    {"set-generic", cmdSetGeneric},
};

}  // namespace

void handle_line(Host& host, std::string_view line) {
  if (line.empty()) return;
  const std::optional<Json> read = read_json_line(line);
  if (!read || !read->is_object()) return;
  const Json& command = *read;

  const std::string name = read_string(command, "cmd");
  for (const auto& [known, handler] : kCommands) {
    if (known != name) continue;
    // A command on one slot (add-slot's loading included) works in that slot throughout.
    std::optional<working_slot::MainScope> working;
    if (const Json* id = member(command, "id"); id && id->is_number_integer()) working.emplace(read_id(command, "id"));
    return handler(host, command);
  }
  host.channel.sendError("protocol", -1, "unknown cmd: " + wire_text(name));
}

}  // namespace velt::engine
