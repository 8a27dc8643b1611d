// Editors whose window waits for its embedder, as those built on toolkits that speak XEmbed do: the
// in-tree CLAP and VST3 editors of that kind never map their window themselves; it carries
// _XEMBED_INFO with the mapped flag, and each names its window with what the engine told it.
#include <cstdlib>
#include <string>

#include "editor_session.h"

namespace velt::engine_test {
namespace {

using XEmbedEditors = EditorTest;

// The colour at the centre of a window, as the screen shows it.
unsigned centre_colour(X11Session& x11, unsigned long window) {
  int width = 0, height = 0;
  const std::vector<unsigned> pixels = x11.pixels(window, width, height);
  return pixels.empty() ? 0xffffffffu : pixels[static_cast<std::size_t>(height / 2) * width + width / 2];
}

// The number after `word` in a plug-in window's name ("embedded 1 activated 1 ..."); -1 when absent.
int count_after(const std::string& title, const std::string& word) {
  const std::size_t at = title.find(" " + word + " ");
  return at == std::string::npos ? -1 : std::atoi(title.c_str() + at + word.size() + 2);
}

TEST_F(XEmbedEditors, AnEditorThatWaitsForItsEmbedderIsMappedToldOfFocusGivenKeysAndFollowsItsFlag) {
  struct Case {
    const char* format;
    std::string path;
    const char* uid;
    unsigned colour;  // the editor window's background
  };
  const Case cases[] = {{"clap", test_plugin("gui_window.clap"), "velt.test.window.xembed", 0x3366cc},
                        {"vst3", test_plugin("view_xembed.vst3"), "", 0x33aa66}};
  std::int32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_TRUE(addPlugin(++id, c.path, c.uid));
    EXPECT_EQ(openEditor(id), (Json{{"event", "editor-opened"}, {"slot", id}, {"width", 400}, {"height", 300}, {"generic", false}}));
    auto window = engineWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(settlesAt(*window, 400, 300));
    auto area = editorArea(*window);
    ASSERT_TRUE(area);
    auto plugin = plugInWindow(*window);
    ASSERT_TRUE(plugin);

    // The engine maps it: the editor draws in the window.
    EXPECT_TRUE(eventually([&] { return centre_colour(x11, *area) == c.colour; })) << std::hex << centre_colour(x11, *area);
    // It was told once that it is embedded, and that the window is active and the editor has the focus.
    EXPECT_TRUE(eventually([&] {
      const std::string title = x11.title(*plugin);
      return count_after(title, "embedded") == 1 && count_after(title, "activated") >= 1 &&
             count_after(title, "focused") >= 1;
    })) << x11.title(*plugin);
    // A key the person presses in the window reaches it.
    x11.key("a");
    EXPECT_TRUE(eventually([&] { return count_after(x11.title(*plugin), "keys") == 1; })) << x11.title(*plugin);
    // A click into it asks for the focus, which the editor area has: it is told so again.
    const int focused = count_after(x11.title(*plugin), "focused");
    auto g = x11.geometry(*plugin);
    ASSERT_TRUE(g);
    x11.click(g->x + g->width / 2, g->y + g->height / 2);
    EXPECT_TRUE(eventually([&] { return count_after(x11.title(*plugin), "focused") == focused + 1; }))
        << x11.title(*plugin);

    // It takes the mapped flag back, then sets it again: the editor area follows each time.
    set_embed_flags(*plugin, 0);
    EXPECT_TRUE(eventually([&] { return centre_colour(x11, *area) == 0x000000; })) << std::hex << centre_colour(x11, *area);
    set_embed_flags(*plugin, 1);
    EXPECT_TRUE(eventually([&] { return centre_colour(x11, *area) == c.colour; })) << std::hex << centre_colour(x11, *area);
    EXPECT_EQ(count_after(x11.title(*plugin), "embedded"), 1) << x11.title(*plugin);
    closeExpectingClosed(id);
  }
}

}  // namespace
}  // namespace velt::engine_test
