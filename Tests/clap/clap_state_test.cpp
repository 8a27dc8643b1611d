// State: one "clap-state" chunk saved through "clap.state" and given back to another instance.
#include <gtest/gtest.h>

#include "clap_test_support.h"

namespace {

using clap_test::loaded;
using clap_test::StereoBlock;
using clap_test::test_plugin;
using mosk::OpaqueState;
using mosk::StateChunk;

std::string level_of(mosk::ClapAdapter& adapter) {
  auto table = adapter.parameters({});
  if (!table || table->params.empty()) return "?";
  return table->params[0].value_text;
}

// Changes the keeper's level by processing one block with the change queued.
void set_level(mosk::ClapAdapter& keeper, double level) {
  ASSERT_TRUE(keeper.live_prepare(48000, 64).ok);
  ASSERT_FALSE(keeper.live_set_parameter("0", level).has_value());
  StereoBlock block(64);
  ASSERT_TRUE(block.process(keeper, 64));
  keeper.live_stop();
}

TEST(ClapState, ACapturedStateRestoresIntoAnotherInstance) {
  auto first = loaded(test_plugin("state_keeper.clap"));
  ASSERT_TRUE(first);
  set_level(*first, 0.125);
  auto captured = first->capture_state();
  ASSERT_TRUE(captured.has_value()) << captured.error().message;
  ASSERT_EQ(captured->chunks.size(), 1u);
  EXPECT_EQ(captured->chunks[0].id, "clap-state");
  EXPECT_EQ(captured->chunks[0].data.size(), 18u);

  auto second = loaded(test_plugin("state_keeper.clap"));
  ASSERT_TRUE(second);
  EXPECT_EQ(level_of(*second), "0.5");
  // Chunks of other formats are ignored; the first clap-state chunk is used.
  OpaqueState mixed;
  mixed.chunks.push_back(StateChunk{"vst3-component", {1, 2, 3}});
  mixed.chunks.push_back(captured->chunks[0]);
  mixed.chunks.push_back(StateChunk{"clap-state", {9, 9}});
  EXPECT_FALSE(second->restore_state(mixed).has_value());
  EXPECT_EQ(level_of(*second), "0.125");
  EXPECT_EQ(second->capture_state()->chunks[0].data, captured->chunks[0].data);
}

TEST(ClapState, RestoreFailsWithoutAClapChunkOrWithDataThePluginRejects) {
  auto keeper = loaded(test_plugin("state_keeper.clap"));
  ASSERT_TRUE(keeper);
  struct Case {
    OpaqueState state;
    std::string message;
  };
  const std::vector<Case> cases = {
      {OpaqueState{}, "State file has no CLAP state chunk."},
      {OpaqueState{{StateChunk{"vst3-component", {1}}, StateChunk{"vst3-controller", {2}}}},
       "State file has no CLAP state chunk."},
      {OpaqueState{{StateChunk{"clap-state", {}}}}, "Plugin rejected the CLAP state data."},
      {OpaqueState{{StateChunk{"clap-state", std::vector<std::uint8_t>(200, 7)}}}, "Plugin rejected the CLAP state data."},
  };
  for (const Case& c : cases) {
    auto error = keeper->restore_state(c.state);
    ASSERT_TRUE(error.has_value()) << c.message;
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->code, mosk::ExitCode::PLUGIN_STATE_FAILED);
    EXPECT_EQ(error->hint, "");
  }
  EXPECT_EQ(level_of(*keeper), "0.5");
}

TEST(ClapState, ARefusedSaveIsReported) {
  auto keeper = loaded(test_plugin("state_keeper.clap"));
  ASSERT_TRUE(keeper);
  ASSERT_TRUE(keeper->live_prepare(48000, 64).ok);
  ASSERT_FALSE(keeper->live_set_parameter("1", 1.0).has_value());
  StereoBlock block(64);
  ASSERT_TRUE(block.process(*keeper, 64));
  keeper->live_stop();
  auto captured = keeper->capture_state();
  ASSERT_FALSE(captured.has_value());
  EXPECT_EQ(captured.error().message, "Plugin rejected the CLAP state save request.");
}

TEST(ClapState, PluginsWithoutTheStateExtensionCannotSaveOrRestore) {
  const OpaqueState some{{StateChunk{"clap-state", {1, 2}}}};
  auto trio = loaded(test_plugin("trio.clap"), "velt.test.trio.first");
  ASSERT_TRUE(trio);
  auto captured = trio->capture_state();
  ASSERT_FALSE(captured.has_value());
  EXPECT_EQ(captured.error().message, "Plugin does not expose the CLAP state extension.");
  EXPECT_EQ(captured.error().hint, "This plugin cannot produce a reusable .moskstate snapshot.");
  EXPECT_EQ(trio->restore_state(some)->message, "Plugin does not expose the CLAP state extension.");
  EXPECT_EQ(trio->restore_state(some)->hint, "");

  // Save without load: capturing works, restoring does not.
  auto save_only = loaded(test_plugin("load_failures.clap"), "velt.test.save-only");
  ASSERT_TRUE(save_only);
  EXPECT_TRUE(save_only->capture_state().has_value());
  EXPECT_EQ(save_only->restore_state(some)->message, "Plugin does not expose the CLAP state extension.");

  mosk::ClapAdapter nothing;
  EXPECT_FALSE(nothing.capture_state().has_value());
  EXPECT_TRUE(nothing.restore_state(some).has_value());
}

}  // namespace
