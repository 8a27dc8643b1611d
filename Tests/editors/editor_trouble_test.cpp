// Editors that fail or throw: a plug-in that throws a C++ exception out of any gui or main-loop call
// the engine makes never ends the engine. A throw while the editor attaches falls back to the generic
// controls like any failed attach and leaves no plug-in window behind; a throw while the editor is
// open or closing is the plug-in's own trouble and the window works and closes as usual.
#include "editor_session.h"

namespace velt::engine_test {
namespace {

using EditorTrouble = EditorTest;

constexpr const char* kWindowPrefix = "velt.test.window.throws.";

TEST_F(EditorTrouble, AThrowWhileTheEditorAttachesFallsBackToTheGenericControls) {
  const std::string path = test_plugin("gui_window.clap");
  std::int32_t id = 0;
  for (const char* call : {"api", "create", "get_size", "set_parent", "show", "can_resize"}) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(addPlugin(++id, path, std::string(kWindowPrefix) + call));
    auto window = openExpectingGeneric(id);
    ASSERT_TRUE(window);
    // The plug-in's gui was destroyed again: its window is gone from the editor area.
    auto area = editorArea(*window);
    ASSERT_TRUE(area);
    EXPECT_TRUE(eventually([&] { return x11.children(*area).empty(); }));
    closeExpectingClosed(id);
  }
  EXPECT_EQ(named(exchange({{"cmd", "ping"}}), "pong").size(), 1u);
}

TEST_F(EditorTrouble, AThrowWhileTheEditorIsOpenOrClosingLeavesTheEngineRunning) {
  const std::string path = test_plugin("gui_window.clap");
  std::int32_t id = 0;
  for (const char* call : {"on_main_thread", "on_timer", "adjust_size", "set_size", "hide", "destroy"}) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(addPlugin(++id, path, std::string(kWindowPrefix) + call));
    EXPECT_EQ(openEditor(id), (Json{{"event", "editor-opened"}, {"slot", id}, {"width", 400}, {"height", 300}, {"generic", false}}));
    auto window = engineWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(settlesAt(*window, 400, 300));
    // The person drags the window: a plug-in that throws out of adjusting keeps the size dragged to,
    // one that throws out of taking the size gets the size it adjusted to all the same.
    x11.resize(*window, 505, 333 + static_cast<int>(kHeaderHeight));
    const bool adjusts = std::string(call) != "adjust_size";
    EXPECT_TRUE(settlesAt(*window, adjusts ? 500 : 505, adjusts ? 330 : 333)) << x11.geometry(*window)->width;
    // Ticks and timers have run meanwhile; the engine still answers.
    EXPECT_EQ(named(eventsSoon(), "error"), std::vector<Json>{});
    closeExpectingClosed(id);
    EXPECT_EQ(named(exchange({{"cmd", "remove-slot"}, {"id", id}}), "slot-removed").size(), 1u);
  }
}

}  // namespace
}  // namespace velt::engine_test
