// The editor commands on a real engine process with windows on the test's X server.
#include <cstdlib>

#include "editor_session.h"

namespace velt::engine_test {
namespace {

using EditorCommands = EditorTest;

const Json kOpenedGeneric = {{"event", "editor-opened"}, {"slot", 1}, {"width", 0}, {"height", 0}, {"generic", true}};

TEST_F(EditorCommands, TheEngineMapsNoWindowLibraryUntilTheFirstEditorOpens) {
  addSlot(1, test_plugin("stereo_gain.clap"));
  for (const char* library : {"libgtk-3", "libgdk-3", "libX11", "velt-gui.so"})
    EXPECT_FALSE(maps_file(engine->pid(), library)) << library << " is mapped before any editor";
  EXPECT_EQ(openEditor(1), kOpenedGeneric);
  for (const char* library : {"libgtk-3", "libX11", "velt-gui.so"})
    EXPECT_TRUE(maps_file(engine->pid(), library)) << library;
}

TEST_F(EditorCommands, APlugInWithoutAnEditorOpensTheGenericControlsAt720By508UnderTheHeader) {
  addSlot(1, test_plugin("stereo_gain.clap"));
  EXPECT_EQ(openEditor(1), kOpenedGeneric);
  auto window = engineWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(eventually([&] {
    auto g = x11.geometry(*window);
    return g && g->width == 720 && g->height == 508 + 52;
  })) << "the window is " << x11.geometry(*window)->width << " x " << x11.geometry(*window)->height;
  // Without a title the window carries the plug-in's name.
  EXPECT_EQ(x11.title(*window), "Stereo Gain");
}

TEST_F(EditorCommands, AnEditorThatFailsToEmbedAtAnyStepFallsBackToTheGenericControls) {
  const std::string path = test_plugin("gui_steps.clap");
  std::int32_t id = 0;
  for (const char* uid : {"velt.test.gui.api", "velt.test.gui.create", "velt.test.gui.parent"}) {
    SCOPED_TRACE(uid);
    ++id;
    ASSERT_EQ(named(exchange({{"cmd", "add-slot"}, {"id", id}, {"path", path}, {"uid", uid}}), "slot-added").size(), 1u);
    Json expected = kOpenedGeneric;
    expected["slot"] = id;
    EXPECT_EQ(openEditor(id), expected);
    auto window = engineWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(eventually([&] {
      auto g = x11.geometry(*window);
      return g && g->width == 720 && g->height == 508 + 52;
    }));
    exchange({{"cmd", "close-editor"}, {"id", id}});
    ASSERT_TRUE(noEngineWindow());
  }
}

TEST_F(EditorCommands, AnEditorSizedOnlyOnceEmbeddedOpensAtThatSize) {
  ASSERT_EQ(named(exchange({{"cmd", "add-slot"}, {"id", 1}, {"path", test_plugin("gui_steps.clap")}, {"uid", "velt.test.gui.size"}}),
                  "slot-added").size(), 1u);
  EXPECT_EQ(openEditor(1), (Json{{"event", "editor-opened"}, {"slot", 1}, {"width", 640}, {"height", 480}, {"generic", false}}));
  auto window = engineWindow();
  ASSERT_TRUE(window);
  auto settles_at = [&](int width, int height) {
    return eventually([&] {
      auto g = x11.geometry(*window);
      return g && g->width == width && g->height == height + 52;
    });
  };
  EXPECT_TRUE(settles_at(640, 480));
}

TEST_F(EditorCommands, OpeningTwiceShowsTheOneWindowAndAnswersOnce) {
  addSlot(1, test_plugin("stereo_gain.clap"));
  EXPECT_EQ(openEditor(1, Json::object(), {{"title", "First"}}), kOpenedGeneric);
  EXPECT_EQ(exchange({{"cmd", "open-editor"}, {"id", 1}, {"title", "Second"}}), std::vector<Json>{});
  auto window = engineWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(x11.title(*window), "First");
}

TEST_F(EditorCommands, CloseEditorClosesTheWindowOnceAndIgnoresSlotsWithoutOne) {
  addSlot(1, test_plugin("stereo_gain.clap"));
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", 1}}), std::vector<Json>{});
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", 7}}), std::vector<Json>{});
  openEditor(1);
  ASSERT_TRUE(engineWindow());
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", 1}}),
            (std::vector<Json>{{{"event", "editor-closed"}, {"slot", 1}}}));
  EXPECT_TRUE(noEngineWindow());
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", 1}}), std::vector<Json>{});
  EXPECT_EQ(eventsSoon(), std::vector<Json>{});
}

TEST_F(EditorCommands, OpenEditorForAMissingSlotIsAnError) {
  EXPECT_EQ(exchange({{"cmd", "open-editor"}, {"id", 4}}),
            (std::vector<Json>{{{"event", "error"}, {"what", "open-editor"}, {"slot", 4}, {"message", "no such slot"}}}));
}

TEST_F(EditorCommands, RemovingTheSlotOrEndingTheEngineClosesWindowsSilently) {
  addSlot(1, test_plugin("stereo_gain.clap"));
  addSlot(2, test_plugin("stereo_gain.clap"));
  openEditor(1);
  openEditor(2);
  ASSERT_TRUE(engineWindow(2));
  EXPECT_EQ(exchange({{"cmd", "remove-slot"}, {"id", 1}}),
            (std::vector<Json>{{{"event", "slot-removed"}, {"slot", 1}}}));
  EXPECT_TRUE(engineWindow(1));
  EXPECT_EQ(eventsSoon(), std::vector<Json>{});
  engine->close_channel();
  EXPECT_EQ(engine->wait_exit(), 0);
}

TEST_F(EditorCommands, SetGenericAndUpdateEditorActOnlyOnOpenWindows) {
  addSlot(1, test_plugin("stereo_gain.clap"));
  EXPECT_EQ(exchange({{"cmd", "set-generic"}, {"id", 1}, {"on", true}}), std::vector<Json>{});
  EXPECT_EQ(exchange({{"cmd", "update-editor"}, {"id", 1}, {"header", {{"name", "x"}}}}), std::vector<Json>{});
  openEditor(1);
  auto window = engineWindow();
  ASSERT_TRUE(window);
  // Switching the generic controls off and on again, twice on in a row, and a new title.
  for (bool on : {false, false, true, true})
    EXPECT_EQ(exchange({{"cmd", "set-generic"}, {"id", 1}, {"on", on}}), std::vector<Json>{});
  EXPECT_EQ(exchange({{"cmd", "update-editor"}, {"id", 1}, {"title", "Renamed"}}), std::vector<Json>{});
  EXPECT_TRUE(eventually([&] { return x11.title(*window) == "Renamed"; }));
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", 1}}).size(), 1u);
}

// An open window showing the generic controls leaves the plug-in served on the main thread as it is
// without a window: a latency change it announces from its main-thread callback is reported at once.
TEST_F(EditorCommands, APlugInBehindTheGenericControlsIsStillServedOnTheMainThread) {
  SharedBlock block = prepareBlock(48000, 256);
  addSlot(1, test_plugin("latency_rise_announced.clap"));
  EXPECT_EQ(openEditor(1), kOpenedGeneric);
  ASSERT_TRUE(engineWindow());
  // Past 30000 frames it raises its latency to 720 frames and asks for its main-thread callback.
  for (int period = 0; period < 120; ++period) ASSERT_TRUE(block.run_period(256));
  EXPECT_EQ(named(eventsSoon(), "latency"),
            (std::vector<Json>{{{"event", "latency"}, {"slot", 1}, {"seconds", 720.0 / 48000}}}));
  closeExpectingClosed(1);
}

// Without a usable display the engine answers the error and goes on.
TEST(EditorWithoutDisplay, OpenEditorCannotCreateAWindowAndTheEngineGoesOn) {
  auto started = velt::client::EngineProcess::start(velt::client::default_engine_path(), {"DISPLAY=:4711"});
  ASSERT_TRUE(started) << started.error();
  auto& engine = *started;
  ASSERT_TRUE(engine.wait_event("ready"));
  engine.send({{"cmd", "add-slot"}, {"id", 1}, {"path", test_plugin("stereo_gain.clap")}, {"uid", ""}});
  ASSERT_TRUE(engine.wait_event("slot-added"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    engine.send({{"cmd", "open-editor"}, {"id", 1}});
    EXPECT_EQ(engine.wait_event("error").value_or(Json()),
              (Json{{"event", "error"}, {"what", "open-editor"}, {"slot", 1}, {"message", "cannot create a window"}}));
  }
  engine.send({{"cmd", "ping"}});
  EXPECT_TRUE(engine.wait_event("pong"));
  engine.close_channel();
  EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
}  // namespace velt::engine_test
