// A person's input on the editor window, sent through XTest: header buttons and menus give the exact
// action strings, a generic slider changes its parameter, Ctrl+W and the close button close the window.
#include "editor_session.h"
#include "gui/header_model.h"

namespace velt::engine_test {
namespace {

namespace header = mosk::gui::header;

// Content without texts, so the buttons sit where the layout puts them for an empty path.
const Json kPresets = {{"on", true},
                       {"preset", "X"},
                       {"factory", {{{"id", "a"}, {"name", "A"}, {"folder", ""}}, {{"id", "b"}, {"name", "B"}, {"folder", ""}}}},
                       {"mine", {"X"}},
                       {"canPaste", true}};

class WindowInput : public EditorTest {
 protected:
  // Opens slot 1's generic window with `content` and finds where its buttons are on the screen.
  void open(const Json& content, const std::string& plugin = "stereo_gain.clap") {
    addSlot(1, test_plugin(plugin));
    openEditor(1, content);
    auto found = engineWindow();
    ASSERT_TRUE(found);
    window = *found;
    ASSERT_TRUE(eventually([&] {
      auto g = x11.geometry(window);
      return g && g->width == 720;
    }));
    origin = *x11.geometry(window);
    const double empty_path = 110;
    layout = header::layout(origin.width, kHeaderHeight, empty_path);
    x11.move_pointer(origin.x + 20, origin.y + 20);
  }

  enum Button { kPrevious, kPreset, kNext, kPower, kMore };
  void click(Button button) {
    const double x[] = {layout.previous_x + 16, layout.preset_x + layout.preset_width / 2, layout.next_x + 16,
                        layout.power_x + 16, layout.more_x + 16};
    x11.click(origin.x + static_cast<int>(x[button]), origin.y + static_cast<int>(layout.button_y + 16));
  }

  // The actions the engine sent since the last barrier, waiting for the first as long as the other
  // waits do: on a loaded machine the engine's main thread may take seconds to handle the input.
  std::vector<std::string> actions() {
    std::vector<std::string> texts;
    eventually([&] {
      for (const Json& event : named(drainToBarrier(), "editor-action")) texts.push_back(event.value("action", ""));
      return !texts.empty();
    });
    return texts;
  }

  // Opens a header menu and waits until it is on the screen, so keys reach it.
  void openMenu(Button button) {
    const std::size_t before = x11.mapped_count();
    click(button);
    ASSERT_TRUE(eventually([&] { return x11.mapped_count() > before; })) << "no menu came up";
  }
  // Picks the item `steps` down with the keyboard.
  void pick(int steps) {
    for (int i = 0; i < steps; ++i) x11.key("Down");
    x11.key("Return");
  }

  // Waits for the name prompt and puts the pointer over it, where a person types.
  bool promptShown() {
    std::optional<WindowGeometry> prompt;
    eventually([&] {
      for (unsigned long shown : x11.windows_of(engine->pid()))
        if (x11.title(shown) == "Save Preset") prompt = x11.geometry(shown);
      return prompt.has_value();
    });
    if (prompt) x11.move_pointer(prompt->x + prompt->width / 2, prompt->y + prompt->height / 2);
    return prompt.has_value();
  }

  unsigned long window = 0;
  WindowGeometry origin;
  header::Layout layout;
};

TEST_F(WindowInput, HeaderButtonsSendTheirActions) {
  open(kPresets);
  const std::pair<Button, std::string> cases[] = {
      {kNext, "preset:a"},  // forward from the user's X wraps to the first factory preset
      {kPrevious, "preset:b"},
      {kPower, "power"},
  };
  for (const auto& [button, action] : cases) {
    click(button);
    EXPECT_EQ(actions(), std::vector<std::string>{action});
  }
}

TEST_F(WindowInput, MenuItemsSendTheirActions) {
  open(kPresets);
  // Keyboard steps through the enabled items of the More menu, in order.
  const std::pair<int, std::string> more[] = {
      {2, "save"}, {3, "revert"}, {4, "copy-settings"}, {5, "paste-settings"}, {6, "generic"}, {7, "delete-preset"}};
  for (const auto& [steps, action] : more) {
    openMenu(kMore);
    pick(steps);
    EXPECT_EQ(actions(), std::vector<std::string>{action}) << steps << " steps down";
  }
  // The presets menu starts with the factory presets.
  openMenu(kPreset);
  pick(1);
  EXPECT_EQ(actions(), std::vector<std::string>{"preset:a"});
}

TEST_F(WindowInput, SaveAsAsksForANameAndSendsItTrimmed) {
  open(kPresets);
  openMenu(kMore);
  pick(1);
  // "save-as" itself never leaves the header: the prompt comes up and sends the name it was given.
  ASSERT_TRUE(promptShown());
  EXPECT_TRUE(named(drainToBarrier(), "editor-action").empty());
  x11.type_text("  My Preset ");
  x11.key("Return");
  EXPECT_EQ(actions(), std::vector<std::string>{"save-as:My Preset"});
}

TEST_F(WindowInput, CtrlWAndTheCloseButtonEachCloseTheWindowOnce) {
  for (const bool by_keyboard : {true, false}) {
    if (by_keyboard) {
      open(Json::object());
      x11.key("w", true);
    } else {
      openEditor(1, Json::object());
      auto found = engineWindow();
      ASSERT_TRUE(found);
      x11.request_close(*found);
    }
    std::vector<Json> closed;
    eventually([&] {
      for (const Json& event : named(drainToBarrier(), "editor-closed")) closed.push_back(event);
      return !closed.empty();
    });
    EXPECT_EQ(closed, (std::vector<Json>{{{"event", "editor-closed"}, {"slot", 1}}})) << (by_keyboard ? "Ctrl+W" : "close");
    EXPECT_TRUE(noEngineWindow());
    EXPECT_TRUE(named(eventsSoon(), "editor-closed").empty());
  }
}

TEST_F(WindowInput, DraggingAGenericSliderChangesTheParameterAndItsText) {
  open(Json::object(), "test_effect.vst3");
  auto before = exchange({{"cmd", "list-params"}, {"id", 1}});
  ASSERT_EQ(before.size(), 1u);
  const Json param_before = before[0]["parameters"][0];
  // The first row's slider: 164 px wide, ending 16 + 80 + 12 px inside the card's right edge.
  const int row_y = origin.y + 52 + 46 + 51 / 2;
  const int slider_right = origin.x + origin.width - 16 - 16 - 80 - 12;
  const int slider_left = slider_right - 164;
  const int value_x = origin.width - 16 - 16 - 80;
  ASSERT_TRUE(eventually([&] { return x11.distinct_colours(window, value_x, 52 + 46 + 10, 80, 30) > 1; }))
      << "the row shows no text";
  int width = 0, height = 0;
  const auto text_before = x11.pixels(window, width, height);
  x11.drag(slider_left + 82, row_y, slider_right + 30, row_y);

  auto after = exchange({{"cmd", "list-params"}, {"id", 1}});
  ASSERT_EQ(after.size(), 1u);
  const Json param = after[0]["parameters"][0];
  EXPECT_EQ(param.value("normalized", 0.0), 1.0) << param;
  EXPECT_NE(param.value("value", ""), param_before.value("value", "")) << param;
  // The row shows the plug-in's new text: its pixels changed.
  EXPECT_TRUE(eventually([&] {
    int w = 0, h = 0;
    auto now = x11.pixels(window, w, h);
    for (int y = 52 + 46 + 10; y < 52 + 46 + 40; ++y)
      for (int x = value_x; x < value_x + 80; ++x)
        if (now[static_cast<std::size_t>(y) * w + x] != text_before[static_cast<std::size_t>(y) * w + x]) return true;
    return false;
  }));
}

}  // namespace
}  // namespace velt::engine_test
