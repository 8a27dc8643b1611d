// What the header bar shows and sends, apart from drawing: reading the app's content object, the
// preset actions and stepping through them, the menus' items and the strip's layout. Pure functions,
// shared by the window module and the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mosk::gui::header {

using Json = nlohmann::json;

// Content members; an absent or mistyped member reads as empty, false or no items.
std::string text_of(const Json& content, const char* key);
bool flag_of(const Json& content, const char* key);

// "preset:" + id for each factory item, then "mine:" + name for each of the user's presets.
std::vector<std::string> preset_actions(const Json& content);
// The action of the current preset: the first factory item named "preset", else "mine:" + "preset".
std::string current_action(const Json& content);
// The action that stepping by `delta` sends, wrapping around; nothing when there are no presets.
std::optional<std::string> step_action(const Json& content, int delta);

// One item of a pop-up menu. A factory preset's `folder` lists the submenus it sits in.
struct MenuItem {
  enum class Kind { kItem, kSectionHeader, kSeparator };
  Kind kind = Kind::kItem;
  std::string title;
  std::string action;  // empty: no action
  bool enabled = true;
  bool checked = false;
  std::vector<std::string> folder;
};

std::vector<MenuItem> presets_menu(const Json& content);
std::vector<MenuItem> more_menu(const Json& content);

// Where the five buttons go on a strip of width w and height h, given the width the path text needs.
struct Layout {
  double button_y = 0;  // top edge (y grows downwards), all buttons 32 x 32
  double previous_x = 0, preset_x = 0, preset_width = 0, next_x = 0, power_x = 0, more_x = 0;
};
inline constexpr double kButtonSize = 32;
Layout layout(double w, double h, double path_width);

// Widths the input and output texts get in the path space S (both fit, one keeps its width, or halves).
struct PathTexts {
  double input = 0, output = 0;
};
PathTexts share_path_space(double space, double input, double output);

// Trims white space and line breaks at both ends.
std::string trimmed(const std::string& text);

}  // namespace mosk::gui::header
