#include "host/editor_commands.h"

#include "host/slots.h"

namespace velt::engine {

void cmdOpenEditor(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  if (!find_slot(host, id)) return host.channel.sendError("open-editor", id, "no such slot");
  host.channel.sendError("open-editor", id, "cannot create a window");
}

// A slot without a window answers nothing; no slot has a window yet.
void cmdCloseEditor(Host&, const Json&) {}

// Nothing happens unless the slot has a window.
void cmdUpdateEditor(Host&, const Json&) {}

// Nothing happens unless the slot has a window.
void cmdSetGeneric(Host&, const Json&) {}

}  // namespace velt::engine
