// The real zam plug-ins' own editors in the engine's windows: every stereo one opens, draws and
// closes without leaving windows behind, in both formats; open/close cycles keep memory and the X
// window count steady while audio keeps flowing.
#include <algorithm>
#include <cmath>

#include "editor_session.h"

namespace velt::engine_test {
namespace {

const char* const kZamPlugins[] = {"ZaMaximX2", "ZaMultiComp", "ZaMultiCompX2", "ZamAutoSat", "ZamComp",
                                   "ZamCompX2", "ZamDelay", "ZamDynamicEQ", "ZamEQ2", "ZamGEQ31", "ZamGate",
                                   "ZamGateX2", "ZamGrains", "ZamHeadX2", "ZamPhono", "ZamTube", "ZamVerb"};

using ZamEditors = EditorTest;

TEST_F(ZamEditors, EveryStereoZamPlugInOpensItsOwnEditorInBothFormats) {
  SharedBlock block = prepareBlock();
  // The first window loads the window module, which keeps two hidden helper windows of its own.
  addSlot(100, test_plugin("stereo_gain.clap"));
  openEditor(100);
  exchange({{"cmd", "close-editor"}, {"id", 100}});
  ASSERT_TRUE(noEngineWindow());
  // Plug-in code may keep a hidden window of its own once loaded: the count is taken after the first
  // plug-in editor, and no later editor may leave one more behind.
  std::optional<std::size_t> windows_at_start;
  int opened = 0;
  std::int32_t id = 0;
  for (const char* name : kZamPlugins) {
    for (const char* extension : {".clap", ".vst3"}) {
      const std::string path = zam_plugin(std::string(name) + extension);
      if (path.empty()) continue;
      ++id;
      auto added = exchange({{"cmd", "add-slot"}, {"id", id}, {"path", path}, {"uid", ""}});
      if (added.empty() || added[0].value("event", "") != "slot-added") continue;  // mono: not 2-in/2-out
      SCOPED_TRACE(std::string(name) + extension);
      const Json answer = openEditor(id);
      EXPECT_EQ(answer.value("generic", true), false) << answer;
      const int width = answer.value("width", 0), height = answer.value("height", 0);
      EXPECT_GT(width, 0);
      EXPECT_GT(height, 0);
      auto window = engineWindow();
      ASSERT_TRUE(window);
      ASSERT_TRUE(eventually([&] {
        auto g = x11.geometry(*window);
        return g && g->width == width && g->height == height + 52;
      }));
      // The editor draws: its area is not one flat colour.
      EXPECT_TRUE(eventually([&] { return x11.distinct_colours(*window, 0, 52, width, height) > 16; }));
      EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", id}}).size(), 1u);
      EXPECT_TRUE(noEngineWindow());
      exchange({{"cmd", "remove-slot"}, {"id", id}});
      if (!windows_at_start) windows_at_start = x11.window_count();
      ++opened;
    }
  }
  EXPECT_GE(opened, 2);
  // Windows of engines of earlier tests may still be going away: none of ours is left.
  ASSERT_TRUE(windows_at_start);
  EXPECT_TRUE(eventually([&] { return x11.window_count() <= *windows_at_start; }))
      << x11.window_count() << " windows, " << *windows_at_start << " after the first editor";
}

// The heavy one: 50 cycles for a CLAP and a VST3 editor, with periods offered while each opens.
TEST_F(ZamEditors, OpenCloseCyclesKeepMemoryAndWindowsSteadyWhileAudioFlows) {
  SharedBlock block = prepareBlock(48000, 256);
  addSlot(1, zam_plugin("ZamCompX2.clap"));
  addSlot(2, zam_plugin("ZamCompX2.vst3"));
  fill_source(block, 0, 256, [](auto c, auto f) { return 0.25f * std::sin(0.05f * static_cast<float>(f + c)); });

  auto cycle = [&](std::int32_t id, int& periods) {
    engine->send({{"cmd", "open-editor"}, {"id", id}});
    bool opened = false;
    while (!opened) {
      ASSERT_TRUE(block.run_period(256)) << "a period did not complete while the editor opened";
      ++periods;
      for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < 256; ++f) ASSERT_TRUE(std::isfinite(block.output(c)[f]));
      while (auto event = engine->next_event(Millis(0))) {
        ASSERT_NE(event->value("event", ""), "error") << *event;
        opened = opened || event->value("event", "") == "editor-opened";
      }
    }
    ASSERT_EQ(exchange({{"cmd", "close-editor"}, {"id", id}}).size(), 1u);
  };

  int periods = 0;
  for (int warm = 0; warm < 2; ++warm) {  // the first windows load the module and fonts
    cycle(1, periods);
    cycle(2, periods);
  }
  ASSERT_TRUE(noEngineWindow());
  // Resident memory after 10, 30 and 50 cycles. The plug-ins' software OpenGL or the allocator may
  // take a block of memory once, at any cycle (a step of some 20 MB is seen now and then); a leak per
  // cycle grows both stretches of twenty cycles.
  long rss_at[3] = {};
  // A plug-in or the toolkit may make one hidden window of its own along the way: the window count
  // is taken once ten cycles have run, and forty more may not add to it beyond such a window.
  std::size_t windows_at_start = 0;
  for (int round = 0; round < 50; ++round) {
    if (round == 10) windows_at_start = x11.window_count();
    if (round == 10 || round == 30) rss_at[round / 20] = resident_kb(engine->pid());
    cycle(1, periods);
    cycle(2, periods);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(periods, 0);
  EXPECT_TRUE(noEngineWindow());
  // A plug-in's own hidden helper window may come and go with its timers, so one window of slack is
  // allowed; a window leaked per cycle would show as forty.
  EXPECT_TRUE(eventually([&] { return x11.window_count() <= windows_at_start + 1; }))
      << x11.window_count() << " windows, " << windows_at_start << " after ten cycles";
  rss_at[2] = resident_kb(engine->pid());
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in quarantine, so resident memory tells nothing there.
  (void)rss_at;
#else
  // Within noise: 320 kB a cycle at most, and a leak of a window's worth per cycle would be far above.
  const long least_growth = std::min(rss_at[1] - rss_at[0], rss_at[2] - rss_at[1]);
  EXPECT_LT(least_growth, 20 * 320) << rss_at[0] << " kB after 10 cycles, " << rss_at[1] << " after 30, " << rss_at[2]
                                     << " after 50";
#endif
}

}  // namespace
}  // namespace velt::engine_test
