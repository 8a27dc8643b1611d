// Audio Unit editors in a real engine process with its windows on the test's X server: the unit's own
// view embedded in the editor window, followed in size and taken down on close, a view that asks to be
// mapped through XEmbed, and the generic controls for every unit whose view cannot be made.
#include "editor_session.h"

namespace velt::engine_test {
namespace {

const std::string kComponents = std::string(VELT_TEST_AU_HOME) + "/Library/Audio/Plug-Ins/Components/";

bool windowHasContent(X11Session& x11, unsigned long window, int width, int height) {
  auto g = x11.geometry(window);
  return g && g->width == width && g->height == height + static_cast<int>(kHeaderHeight);
}

class AuEditors : public EditorTest {
 protected:
  void addUnit(std::int32_t id, const std::string& bundle, const std::string& uid) {
    auto added = exchange({{"cmd", "add-slot"}, {"id", id}, {"path", kComponents + bundle}, {"uid", uid}, {"route", 0}});
    ASSERT_FALSE(named(added, "slot-added").empty()) << Json(added);
  }

  // Opens slot `id`'s editor and expects the unit's view at 640 x 480 as the editor area's one child.
  struct OpenedView {
    unsigned long window;
    unsigned long view;
  };
  std::optional<OpenedView> openView(std::int32_t id) {
    EXPECT_EQ(openEditor(id), (Json{{"event", "editor-opened"}, {"slot", id}, {"width", 640}, {"height", 480}, {"generic", false}}));
    auto window = engineWindow();
    if (!window || !eventually([&] { return windowHasContent(x11, *window, 640, 480); })) return std::nullopt;
    auto area = editorArea(*window);
    if (!area) return std::nullopt;
    const std::vector<unsigned long> views = x11.children(*area);
    EXPECT_EQ(views.size(), 1u) << "the unit's view is the editor area's one child";
    if (views.size() != 1) return std::nullopt;
    return OpenedView{*window, views.front()};
  }
};

TEST_F(AuEditors, TheUnitsViewOpensAtItsSizeDrawsFollowsItsResizingAndGoesWithTheWindow) {
  SharedBlock block = prepareBlock(48000, 256);
  addUnit(1, "GainDelay.component", "");
  for (int round = 0; round < 2; ++round) {  // the second time the window module is already loaded
    SCOPED_TRACE(round);
    auto opened = openView(1);
    ASSERT_TRUE(opened);
    const auto [window, view] = *opened;
    // The view draws: its bars are not one flat colour.
    EXPECT_TRUE(eventually([&] { return x11.distinct_colours(window, 0, 52, 640, 480) >= 16; }));

    // The view gives itself a new size: the window follows.
    x11.resize(view, 700, 500);
    EXPECT_TRUE(eventually([&] { return windowHasContent(x11, window, 700, 500); }));

    // Audio keeps flowing with the editor open.
    fill_source(block, 0, 64, [](auto, auto) { return 0.5f; });
    ASSERT_TRUE(block.run_period(64));
    EXPECT_FLOAT_EQ(block.output(0)[63], 0.5f);

    ASSERT_EQ(exchange({{"cmd", "close-editor"}, {"id", 1}}), (std::vector<Json>{{{"event", "editor-closed"}, {"slot", 1}}}));
    EXPECT_TRUE(noEngineWindow());
    EXPECT_TRUE(eventually([&] { return !x11.geometry(view); })) << "the view's window outlived its editor";
  }
  ASSERT_TRUE(block.run_period(64));
}

// A view whose window carries _XEMBED_INFO is mapped as its flag says, whenever the flag changes.
TEST_F(AuEditors, AViewThatWaitsForItsEmbedderIsShownAsItsFlagSays) {
  addUnit(1, "XEmbedView.component", "");
  auto opened = openView(1);
  ASSERT_TRUE(opened);
  const auto [window, view] = *opened;
  auto drawn = [&] { return x11.distinct_colours(window, 0, 52, 640, 480) >= 16; };
  EXPECT_TRUE(eventually(drawn));
  set_embed_flags(view, 0);
  EXPECT_TRUE(eventually([&] { return x11.distinct_colours(window, 0, 52, 640, 480) == 1; }));
  set_embed_flags(view, 1);
  EXPECT_TRUE(eventually(drawn));
  closeExpectingClosed(1);
}

TEST_F(AuEditors, EveryUnitWhoseViewCannotBeMadeGetsTheGenericControls) {
  SharedBlock block = prepareBlock(48000, 256);
  struct Case {
    const char* bundle;
    const char* uid;
  };
  const Case cases[] = {
      {"Pair.component", "aufx:PrA1:Velt"},      // no view at all
      {"BadViews.component", "aufx:BvSh:Velt"},  // a property too short for a descriptor
      {"BadViews.component", "aufx:BvRd:Velt"},  // a descriptor that cannot be read
      {"BadViews.component", "aufx:BvEm:Velt"},  // no factory name
      {"BadViews.component", "aufx:BvLb:Velt"},  // a view library that does not exist
      {"BadViews.component", "aufx:BvFn:Velt"},  // no such factory in the library
      {"BadViews.component", "aufx:BvNl:Velt"},  // a factory that makes no view
  };
  std::int32_t id = 0;
  std::optional<std::size_t> windows_after_first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    ++id;
    addUnit(id, c.bundle, c.uid);
    EXPECT_EQ(openEditor(id), (Json{{"event", "editor-opened"}, {"slot", id}, {"width", 0}, {"height", 0}, {"generic", true}}));
    auto window = engineWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(eventually([&] { return windowHasContent(x11, *window, 720, 508); }));
    ASSERT_EQ(exchange({{"cmd", "close-editor"}, {"id", id}}).size(), 1u);
    EXPECT_TRUE(noEngineWindow());
    exchange({{"cmd", "remove-slot"}, {"id", id}});
    if (!windows_after_first) windows_after_first = x11.window_count();
  }
  // No failed attempt leaves a window behind, and the engine keeps processing. The toolkit makes one
  // hidden window of its own at a moment of its choosing, so one window of slack is allowed; a window
  // left by every failed attempt would show as six.
  EXPECT_TRUE(eventually([&] { return x11.window_count() <= *windows_after_first + 1; }))
      << x11.window_count() << " windows, " << *windows_after_first << " after the first attempt";
  ASSERT_TRUE(block.run_period(64));
}

}  // namespace
}  // namespace velt::engine_test
