// Resizing an editor: the person drags a resizable editor's window larger and smaller (the test does
// what a window manager does for them: it resizes the top-level window), and a plug-in asks for a new
// size itself. The in-tree plug-in's real X11 editor names its window with the calls it got.
#include "editor_session.h"

namespace velt::engine_test {
namespace {

using EditorResize = EditorTest;

// Also when the plug-in's timer outlasts its interval and so is always due: the window's own layout and
// drawing still come first.
TEST_F(EditorResize, APersonsResizeReachesThePlugInAndTheEditorAreaFollowsBothWays) {
  std::int32_t id = 0;
  for (const char* uid : {"velt.test.window", "velt.test.window.slow_timer"}) {
    SCOPED_TRACE(uid);
    ASSERT_TRUE(addPlugin(++id, test_plugin("gui_window.clap"), uid));
    EXPECT_EQ(openEditor(id), (Json{{"event", "editor-opened"}, {"slot", id}, {"width", 400}, {"height", 300}, {"generic", false}}));
    auto window = engineWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(settlesAt(*window, 400, 300));
    auto plugin = plugInWindow(*window);
    ASSERT_TRUE(plugin);
    // The plug-in keeps its editor to steps of 10 px, 300 x 200 at least: the window settles at the size
    // it adjusted to, also when that is the size the window had asked for before the drag.
    expectDragsSettle(*window, *plugin, {{705, 533, 700, 530}, {455, 301, 450, 300}, {250, 150, 300, 200},
                                         {200, 100, 300, 200}, {120, 250, 300, 250}});
    closeExpectingClosed(id);
  }
}

TEST_F(EditorResize, APlugInThatAsksForASizeGetsItAndSizesNoWindowCanHaveAreRefused) {
  ASSERT_TRUE(addPlugin(1, test_plugin("gui_window.clap"), "velt.test.window.grows"));
  EXPECT_EQ(openEditor(1).value("generic", true), false);
  auto window = engineWindow();
  ASSERT_TRUE(window);
  // 560 x 420 is granted; 0 x 0 and 100000 px wide are refused and change nothing.
  EXPECT_TRUE(settlesAt(*window, 560, 420)) << x11.geometry(*window)->width << " x " << x11.geometry(*window)->height;
  auto plugin = plugInWindow(*window);
  ASSERT_TRUE(plugin);
  EXPECT_TRUE(eventually([&] { return x11.title(*plugin).ends_with("requests 1/3"); })) << x11.title(*plugin);
  // The window's own resize is not the person's: the plug-in is not told to take the size it asked for.
  EXPECT_TRUE(x11.title(*plugin).starts_with("size 560x420 set_size 0 adjust 0")) << x11.title(*plugin);
  closeExpectingClosed(1);
}

TEST_F(EditorResize, ASizeAskedForBeforeTheMainThreadWasBusyIsNotTakenForThePersonsResize) {
  // The plug-in asks for 560 x 420 while it shows its editor, then keeps the main thread for 800 ms:
  // the window system's answer comes after the window stopped waiting for it.
  ASSERT_TRUE(addPlugin(1, test_plugin("gui_window.clap"), "velt.test.window.grows.busy"));
  EXPECT_EQ(openEditor(1), (Json{{"event", "editor-opened"}, {"slot", 1}, {"width", 560}, {"height", 420}, {"generic", false}}));
  // The engine's main loop has gone round since: the old size, laid out late, would have reached the
  // plug-in as the person's by now.
  EXPECT_EQ(named(exchange({{"cmd", "ping"}}), "pong").size(), 1u);
  auto window = engineWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(settlesAt(*window, 560, 420)) << x11.geometry(*window)->width << " x " << x11.geometry(*window)->height;
  auto plugin = plugInWindow(*window);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(x11.title(*plugin), "size 560x420 set_size 0 adjust 0 requests 1/1");
  closeExpectingClosed(1);
}

}  // namespace
}  // namespace velt::engine_test
