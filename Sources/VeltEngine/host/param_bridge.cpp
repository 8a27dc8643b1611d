#include "host/param_bridge.h"

#include "host/param_commands.h"
#include "host/slots.h"
#include "host/state_commands.h"

namespace velt::engine {

namespace {

// The adapter of the first slot with the command's id, or nullptr when there is none.
mosk::PluginAdapter* adapter_of(Host& host, std::int32_t id) {
  Slot* slot = find_slot(host, id);
  return slot ? slot->adapter.get() : nullptr;
}

}  // namespace

void cmdListParams(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  host.channel.sendEvent(mosk::run_list_params(command, id, adapter_of(host, id)));
}

void cmdSetParam(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  host.channel.sendEvent(mosk::run_set_param(command, id, adapter_of(host, id)));
}

void cmdGetState(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  host.channel.sendEvent(mosk::run_get_state(command, id, adapter_of(host, id)));
}

void cmdRestoreState(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  host.channel.sendEvent(mosk::run_restore_state(command, id, adapter_of(host, id)));
}

void cmdListPresets(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  if (auto answer = mosk::run_list_presets(id, adapter_of(host, id))) host.channel.sendEvent(*answer);
}

void cmdLoadPreset(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  if (auto answer = mosk::run_load_preset(command, id, adapter_of(host, id))) host.channel.sendEvent(*answer);
}

}  // namespace velt::engine
