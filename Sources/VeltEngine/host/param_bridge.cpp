#include "host/param_bridge.h"

#include <optional>

#include "host/param_commands.h"
#include "host/slots.h"
#include "host/state_commands.h"

namespace velt::engine {

namespace {

void send(Host& host, const Json& event) { host.channel.sendEvent(event); }
void send(Host& host, const std::optional<Json>& event) {
  if (event) host.channel.sendEvent(*event);
}

// Finds the adapter of the first slot with the command's id (nullptr when there is none), lets `run`
// answer the command with it and sends the answer, if any.
template <auto run>
void answer(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  Slot* slot = find_slot(host, id);
  send(host, run(command, id, slot ? slot->adapter.get() : nullptr));
}

std::optional<Json> list_presets(const Json&, std::int32_t id, mosk::PluginAdapter* adapter) {
  return mosk::run_list_presets(id, adapter);
}

}  // namespace

void cmdListParams(Host& host, const Json& command) { answer<mosk::run_list_params>(host, command); }
void cmdSetParam(Host& host, const Json& command) { answer<mosk::run_set_param>(host, command); }
void cmdGetState(Host& host, const Json& command) { answer<mosk::run_get_state>(host, command); }
void cmdRestoreState(Host& host, const Json& command) { answer<mosk::run_restore_state>(host, command); }
void cmdListPresets(Host& host, const Json& command) { answer<list_presets>(host, command); }
void cmdLoadPreset(Host& host, const Json& command) { answer<mosk::run_load_preset>(host, command); }

}  // namespace velt::engine
