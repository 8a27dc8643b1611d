#include "gui/header_model.h"

#include <algorithm>
#include <cmath>

namespace mosk::gui::header {

std::string text_of(const Json& content, const char* key) {
  if (!content.is_object()) return {};
  auto it = content.find(key);
  return it != content.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const Json& content, const char* key) {
  if (!content.is_object()) return false;
  auto it = content.find(key);
  return it != content.end() && it->is_boolean() && it->get<bool>();
}

namespace {

const Json& array_of(const Json& content, const char* key) {
  static const Json empty = Json::array();
  if (!content.is_object()) return empty;
  auto it = content.find(key);
  return it != content.end() && it->is_array() ? *it : empty;
}

// The user's preset names (strings only).
std::vector<std::string> mine_names(const Json& content) {
  std::vector<std::string> names;
  for (const Json& name : array_of(content, "mine"))
    if (name.is_string()) names.push_back(name.get<std::string>());
  return names;
}

std::vector<std::string> split_folder(const std::string& folder) {
  std::vector<std::string> parts;
  if (folder.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = folder.find('/', start);
    parts.push_back(folder.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

std::vector<std::string> preset_actions(const Json& content) {
  std::vector<std::string> actions;
  for (const Json& item : array_of(content, "factory")) actions.push_back("preset:" + text_of(item, "id"));
  for (const std::string& name : mine_names(content)) actions.push_back("mine:" + name);
  return actions;
}

std::string current_action(const Json& content) {
  const std::string preset = text_of(content, "preset");
  const bool has_preset = content.is_object() && content.contains("preset") && content["preset"].is_string();
  if (has_preset)
    for (const Json& item : array_of(content, "factory"))
      if (text_of(item, "name") == preset) return "preset:" + text_of(item, "id");
  return "mine:" + preset;
}

std::optional<std::string> step_action(const Json& content, int delta) {
  const std::vector<std::string> actions = preset_actions(content);
  if (actions.empty()) return std::nullopt;
  const long n = static_cast<long>(actions.size());
  const auto found = std::find(actions.begin(), actions.end(), current_action(content));
  const long current = found != actions.end() ? found - actions.begin() : (delta > 0 ? -1 : 0);
  const long target = (((n + delta + current) % n) + n) % n;
  return actions[static_cast<std::size_t>(target)];
}

std::vector<MenuItem> presets_menu(const Json& content) {
  std::vector<MenuItem> items;
  const std::string current = current_action(content);
  const Json& factory = array_of(content, "factory");
  if (!factory.empty()) {
    items.push_back({MenuItem::Kind::kSectionHeader, "Factory", {}, false, false, {}});
    for (const Json& preset : factory) {
      const std::string action = "preset:" + text_of(preset, "id");
      items.push_back({MenuItem::Kind::kItem, text_of(preset, "name"), action, true, action == current,
                       split_folder(text_of(preset, "folder"))});
    }
  }
  const std::vector<std::string> mine = mine_names(content);
  if (!mine.empty()) {
    if (!factory.empty()) items.push_back({MenuItem::Kind::kSeparator, {}, {}, true, false, {}});
    items.push_back({MenuItem::Kind::kSectionHeader, "Your Presets", {}, false, false, {}});
    for (const std::string& name : mine) {
      const std::string action = "mine:" + name;
      items.push_back({MenuItem::Kind::kItem, name, action, true, action == current, {}});
    }
  }
  if (items.empty()) items.push_back({MenuItem::Kind::kItem, "No Presets", {}, false, false, {}});
  return items;
}

std::vector<MenuItem> more_menu(const Json& content) {
  const bool has_preset = content.is_object() && content.contains("preset") && content["preset"].is_string();
  const std::string name = has_preset ? text_of(content, "preset") : "Default";
  const std::vector<std::string> mine_list = mine_names(content);
  const bool mine = std::find(mine_list.begin(), mine_list.end(), name) != mine_list.end();
  const MenuItem separator{MenuItem::Kind::kSeparator, {}, {}, true, false, {}};
  auto item = [](std::string title, std::string action, bool enabled, bool checked = false) {
    return MenuItem{MenuItem::Kind::kItem, std::move(title), std::move(action), enabled, checked, {}};
  };
  return {
      item("Save as New Preset\u2026", "save-as", true),
      item("Save \u201c" + name + "\u201d", "save", mine),
      item("Revert to Saved", "revert", true),
      separator,
      item("Copy Settings", "copy-settings", true),
      item("Paste Settings", "paste-settings", flag_of(content, "canPaste")),
      separator,
      item("Generic Controls", "generic", true, flag_of(content, "generic")),
      separator,
      item("Delete Preset", "delete-preset", mine),
  };
}

Layout layout(double w, double h, double path_width) {
  Layout out;
  // Centred in the area above the one-pixel bottom line.
  out.button_y = h - ((h - 1 - kButtonSize) / 2 + 1) - kButtonSize;
  out.more_x = w - 8 - kButtonSize;
  out.power_x = out.more_x - kButtonSize;
  if (w >= 1000) {
    out.preset_width = 176;
  } else {
    const double overflow = path_width + 95 + 12 + 64 + 176 + 12 + 64 + 8 - w;
    out.preset_width = std::max(176 - std::max(overflow, 0.0), 96.0);
  }
  const double controls = out.preset_width + 2 * kButtonSize;
  out.previous_x = w >= 1000 ? (w - controls) / 2 : out.power_x - 12 - controls;
  out.preset_x = out.previous_x + kButtonSize;
  out.next_x = out.previous_x + kButtonSize + out.preset_width;
  return out;
}

PathTexts share_path_space(double space, double input, double output) {
  if (input + output <= space) return {input, output};
  const double half = space / 2;
  if (input <= half) return {input, space - input};
  if (output <= half) return {space - output, output};
  return {half, half};
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace mosk::gui::header
