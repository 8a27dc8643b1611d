// VST3 editor views in the engine's windows, with the in-tree views of Tests/plugins/vst3/editor_view.cpp:
// a view that fails or throws at any step of being embedded gives the generic controls; a resizable
// view sizes the window while it attaches, asks its frame for sizes it may and may not have, and
// follows a person's resize through its size constraints, also when its timer keeps the main thread
// busy; a fixed one cannot be resized.
#include "editor_session.h"

namespace velt::engine_test {
namespace {

using Vst3Views = EditorTest;

std::string view_plugin(const std::string& variant) { return test_plugin("view_" + variant + ".vst3"); }

TEST_F(Vst3Views, AViewThatFailsOrThrowsAtAnyStepFallsBackToTheGenericControls) {
  std::int32_t id = 0;
  for (const char* variant : {"no_x11", "attach_fails", "throws_in_create_view", "throws_in_get_size",
                              "throws_in_attached", "throws_in_can_resize"}) {
    SCOPED_TRACE(variant);
    ASSERT_TRUE(addPlugin(++id, view_plugin(variant), ""));
    auto window = openExpectingGeneric(id);
    ASSERT_TRUE(window);
    if (std::string(variant) == "throws_in_can_resize") {
      // The view had been attached: it was removed again, and its window went with it.
      auto area = editorArea(*window);
      ASSERT_TRUE(area);
      EXPECT_TRUE(eventually([&] { return x11.children(*area).empty(); }));
    }
    closeExpectingClosed(id);
  }
  EXPECT_EQ(named(exchange({{"cmd", "ping"}}), "pong").size(), 1u);
}

TEST_F(Vst3Views, AResizableViewSizesItsWindowAndFollowsAPersonsResize) {
  ASSERT_TRUE(addPlugin(1, view_plugin("resizable"), ""));
  // Its size is unknown before it is attached (800 x 600 then); it asks for 640 x 480 while attaching.
  EXPECT_EQ(openEditor(1), (Json{{"event", "editor-opened"}, {"slot", 1}, {"width", 640}, {"height", 480}, {"generic", false}}));
  auto window = engineWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(x11.user_resizable(*window));
  auto view = plugInWindow(*window);
  ASSERT_TRUE(view);
  // From its timer it asks for another view, for 0 x 0, 100000 px and a width its own onSize refuses:
  // all refused, the window back where it was each time; then for 720 x 540, which it gets.
  EXPECT_TRUE(eventually([&] { return x11.title(*view).ends_with("requests 2/6"); })) << x11.title(*view);
  EXPECT_TRUE(settlesAt(*window, 720, 540)) << x11.geometry(*window)->width << " x " << x11.geometry(*window)->height;
  EXPECT_TRUE(x11.title(*view).starts_with("size 720x540")) << x11.title(*view);

  // The person drags it larger than it may be, then smaller: it settles where the view's constraints say.
  expectDragsSettle(*window, *view, {{1000, 700, 900, 600}, {455, 301, 450, 300}});
  closeExpectingClosed(1);
}

// A view whose run-loop timer takes longer than its interval is always due: the window's own layout
// and drawing still come first, so the person's resize reaches it.
TEST_F(Vst3Views, AViewWhoseTimerOutlastsItsIntervalStillFollowsAPersonsResize) {
  ASSERT_TRUE(addPlugin(1, view_plugin("slow_timer"), ""));
  EXPECT_EQ(openEditor(1), (Json{{"event", "editor-opened"}, {"slot", 1}, {"width", 400}, {"height", 300}, {"generic", false}}));
  auto window = engineWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(settlesAt(*window, 400, 300));
  auto view = plugInWindow(*window);
  ASSERT_TRUE(view);
  expectDragsSettle(*window, *view, {{705, 533, 700, 530}, {455, 301, 450, 300}});
  closeExpectingClosed(1);
}

TEST_F(Vst3Views, AFixedViewKeepsItsSizeAndClosesEvenWhenRemovingItThrows) {
  std::int32_t id = 0;
  for (const char* variant : {"fixed", "throws_in_removed"}) {
    SCOPED_TRACE(variant);
    ASSERT_TRUE(addPlugin(++id, view_plugin(variant), ""));
    EXPECT_EQ(openEditor(id), (Json{{"event", "editor-opened"}, {"slot", id}, {"width", 400}, {"height", 300}, {"generic", false}}));
    auto window = engineWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(settlesAt(*window, 400, 300));
    EXPECT_FALSE(x11.user_resizable(*window));
    EXPECT_TRUE(plugInWindow(*window));
    closeExpectingClosed(id);
  }
  EXPECT_EQ(named(exchange({{"cmd", "ping"}}), "pong").size(), 1u);
}

}  // namespace
}  // namespace velt::engine_test
