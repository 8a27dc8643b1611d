// Resizing an editor: the person drags a resizable editor's window larger and smaller (the test does
// what a window manager does for them: it resizes the top-level window), and a plug-in asks for a new
// size itself. The in-tree plug-in's real X11 editor names its window with the calls it got.
#include "editor_session.h"

namespace velt::engine_test {
namespace {

using EditorResize = EditorTest;

TEST_F(EditorResize, APersonsResizeReachesThePlugInAndTheEditorAreaFollowsBothWays) {
  ASSERT_TRUE(addPlugin(1, test_plugin("gui_window.clap"), "velt.test.window"));
  EXPECT_EQ(openEditor(1), (Json{{"event", "editor-opened"}, {"slot", 1}, {"width", 400}, {"height", 300}, {"generic", false}}));
  auto window = engineWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(settlesAt(*window, 400, 300));
  auto plugin = plugInWindow(*window);
  ASSERT_TRUE(plugin);
  // The plug-in keeps its editor to steps of 10 px: the window settles at the size it adjusted to.
  const struct {
    int width, height, settled_width, settled_height;
  } drags[] = {{705, 533, 700, 530}, {455, 301, 450, 300}};
  for (const auto& drag : drags) {
    SCOPED_TRACE(std::to_string(drag.width) + " x " + std::to_string(drag.height));
    x11.resize(*window, drag.width, drag.height + static_cast<int>(kHeaderHeight));
    EXPECT_TRUE(settlesAt(*window, drag.settled_width, drag.settled_height))
        << x11.geometry(*window)->width << " x " << x11.geometry(*window)->height;
    const std::string size = std::to_string(drag.settled_width) + "x" + std::to_string(drag.settled_height);
    EXPECT_TRUE(eventually([&] { return x11.title(*plugin).starts_with("size " + size); })) << x11.title(*plugin);
    EXPECT_TRUE(eventually([&] {
      auto g = x11.geometry(*plugin);
      return g && g->width == drag.settled_width && g->height == drag.settled_height;
    }));
  }
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", 1}}).size(), 1u);
  EXPECT_TRUE(noEngineWindow());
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
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", 1}}).size(), 1u);
  EXPECT_TRUE(noEngineWindow());
}

}  // namespace
}  // namespace velt::engine_test
