#include "host/editor_commands.h"

#include "host/json_fields.h"
#include "host/slots.h"

namespace velt::engine {

namespace gui = mosk::gui;

namespace {

constexpr double kHeaderHeight = 52;
constexpr double kFallbackWidth = 720;
constexpr double kFallbackHeight = 508;
constexpr const char* kDefaultGenericTitle = "Effect";

// An optional title member: its string, "" for any other value; `fallback` when absent.
std::string title_or(const Json& command, const char* key, const std::string& fallback) {
  if (!command.contains(key)) return fallback;
  return wire_text(read_string(command, key));
}

mosk::ParameterQuery query_for(std::vector<std::string> match, bool automatable_only) {
  mosk::ParameterQuery query;
  query.automatable_only = automatable_only;
  query.match = std::move(match);
  query.value_points = {mosk::ValuePointRequest::DEFAULT, 5};
  return query;
}

std::vector<gui::GenericRow> generic_rows(mosk::PluginAdapter& adapter) {
  std::vector<gui::GenericRow> rows;
  auto table = adapter.parameters(query_for({}, true));
  if (!table) return rows;
  for (const mosk::ParamInfo& param : table->params) {
    if (!param.automatable || param.read_only) continue;
    gui::GenericRow row{wire_text(param.id), wire_text(param.name), 0.0, {}};
    if (param.has_value) {
      row.value = std::strtod(param.value_normalized.c_str(), nullptr);
      row.text = wire_text(param.value_text);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The slider's change: set the parameter, then read back the plug-in's text for it.
std::string change_parameter(mosk::PluginAdapter& adapter, const std::string& id, double value) {
  adapter.live_set_parameter(id, value);
  auto table = adapter.parameters(query_for({id}, false));
  if (!table || table->params.empty() || !table->params.front().has_value) return {};
  return wire_text(table->params.front().value_text);
}

void showGeneric(Slot& slot, const std::string& title) {
  mosk::PluginAdapter* adapter = slot.adapter.get();
  slot.generic = gui::generic_controls_new(title, generic_rows(*adapter), [adapter](const std::string& id, double value) {
    return change_parameter(*adapter, id, value);
  });
  gui::live_window_cover_editor(slot.window, slot.generic);
}

// The header's content: the command's "header" member unchanged; null when absent.
Json header_content(const Json& command) { return command.contains("header") ? command["header"] : Json(); }

}  // namespace

void endEditor(Slot& slot) {
  slot.adapter->editor_detach();
  gui::live_window_end(slot.window);
  slot.window = nullptr;
  slot.header = nullptr;
  slot.generic = nullptr;
}

void cmdOpenEditor(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  Slot* slot = find_slot(host, id);
  if (!slot) return host.channel.sendError("open-editor", id, "no such slot");
  if (slot->window) return gui::live_window_show(slot->window);

  const std::string title = title_or(command, "title", slot->name);
  gui::LiveWindow* window = gui::live_window_begin(title.c_str(), kHeaderHeight);
  if (!window) return host.channel.sendError("open-editor", id, "cannot create a window");
  slot->window = window;

  const mosk::EditorAttachResult attached = slot->adapter->editor_attach(window);
  if (!attached.ok) gui::live_window_resize_content(window, kFallbackWidth, kFallbackHeight);

  ControlChannel* channel = &host.channel;
  slot->header = gui::editor_header_new([channel, id](const std::string& action) {
    channel->sendEvent({{"event", "editor-action"}, {"slot", id}, {"action", action}});
  });
  gui::editor_header_set_content(slot->header, header_content(command));
  gui::live_window_add_header(window, slot->header);

  if (!attached.ok) showGeneric(*slot, title_or(command, "kind", kDefaultGenericTitle));
  gui::live_window_center(window);
  gui::live_window_show(window);
  host.channel.sendEvent({{"event", "editor-opened"},
                          {"slot", id},
                          {"width", attached.ok ? attached.width : 0},
                          {"height", attached.ok ? attached.height : 0},
                          {"generic", !attached.ok}});
}

void cmdCloseEditor(Host& host, const Json& command) {
  Slot* slot = find_slot(host, read_id(command, "id"));
  if (!slot || !slot->window) return;
  endEditor(*slot);
  gui::focus_velt_if_no_window_left();
  host.channel.sendEvent({{"event", "editor-closed"}, {"slot", slot->id}});
}

void cmdUpdateEditor(Host& host, const Json& command) {
  Slot* slot = find_slot(host, read_id(command, "id"));
  if (!slot || !slot->window) return;
  gui::editor_header_set_content(slot->header, header_content(command));
  if (command.contains("title")) gui::live_window_set_title(slot->window, title_or(command, "title", "").c_str());
}

void cmdSetGeneric(Host& host, const Json& command) {
  Slot* slot = find_slot(host, read_id(command, "id"));
  if (!slot || !slot->window) return;
  const bool on = read_flag(command, "on");
  if (on && !slot->generic) {
    showGeneric(*slot, title_or(command, "title", kDefaultGenericTitle));
  } else if (!on && slot->generic) {
    gui::generic_controls_remove(slot->generic);
    slot->generic = nullptr;
  }
}

}  // namespace velt::engine
