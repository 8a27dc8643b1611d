#include <gtest/gtest.h>

#include "fake_adapter.h"
#include "host/state_commands.h"

namespace {

using namespace velt_test;
using nlohmann::json;

constexpr std::int32_t kSlot = 2;

json error_event(const char* what, const char* message) {
  return {{"event", "error"}, {"what", what}, {"slot", kSlot}, {"message", message}};
}

class StateCommands : public ::testing::Test {
 protected:
  FakeAdapter plugin;
};

// ---- get-state / restore-state ----

TEST_F(StateCommands, RestoringTheChunksOfGetStateGivesBackTheSameState) {
  StateChunk all_bytes{"clap-state", {}};
  for (int i = 0; i < 256; ++i) all_bytes.data.push_back(static_cast<std::uint8_t>(i));
  plugin.state = OpaqueState{{all_bytes, {"empty", {}}}};

  const json saved = run_get_state({{"cmd", "get-state"}, {"id", kSlot}}, kSlot, &plugin);
  EXPECT_EQ(saved.at("event"), "state");
  EXPECT_EQ(saved.at("slot"), kSlot);
  ASSERT_EQ(saved.at("chunks").size(), 2u);

  FakeAdapter fresh;
  const json restored = run_restore_state({{"cmd", "restore-state"}, {"state", saved.at("chunks")}}, kSlot, &fresh);
  EXPECT_EQ(restored, json::parse(R"({"event":"state-restored","slot":2})"));
  ASSERT_EQ(fresh.state.chunks.size(), 2u);
  EXPECT_EQ(fresh.state.chunks[0].id, "clap-state");
  EXPECT_EQ(fresh.state.chunks[0].data, all_bytes.data);
  EXPECT_EQ(fresh.state.chunks[1].id, "empty");
  EXPECT_TRUE(fresh.state.chunks[1].data.empty());
}

TEST_F(StateCommands, GetStateOfAnEmptyStateAnswersAnEmptyChunkList) {
  EXPECT_EQ(run_get_state({}, kSlot, &plugin), json::parse(R"({"event":"state","slot":2,"chunks":[]})"));
}

TEST_F(StateCommands, GetStateFailuresAreErrorEvents) {
  EXPECT_EQ(run_get_state({}, kSlot, nullptr), error_event("get-state", "no such slot"));
  plugin.capture_failure = make_error(ExitCode::PLUGIN_STATE_FAILED, "Plugin failed to save its state.");
  EXPECT_EQ(run_get_state({}, kSlot, &plugin), error_event("get-state", "Plugin failed to save its state."));
}

TEST_F(StateCommands, RestoreWithoutASlotOrAStateArrayIsRefusedUntouched) {
  const std::vector<json> commands{
      json{{"cmd", "restore-state"}},
      json{{"state", json::parse(R"({"id":"clap-state","b64":"AQID"})")}},
      json{{"state", "AQID"}},
      json{{"state", nullptr}},
  };
  for (const auto& command : commands) {
    EXPECT_EQ(run_restore_state(command, kSlot, &plugin), error_event("restore-state", "no such slot or state"))
        << command;
  }
  EXPECT_EQ(run_restore_state({{"state", json::array()}}, kSlot, nullptr),
            error_event("restore-state", "no such slot or state"));
  EXPECT_EQ(plugin.restores, 0);
}

TEST_F(StateCommands, AnEmptyStateArrayIsStillPassedOn) {
  plugin.state = OpaqueState{{{"old", {1}}}};
  EXPECT_EQ(run_restore_state({{"state", json::array()}}, kSlot, &plugin).at("event"), "state-restored");
  EXPECT_EQ(plugin.restores, 1);
  EXPECT_TRUE(plugin.state.chunks.empty());
}

TEST_F(StateCommands, BadChunksReachThePlugInAsChunksWithEmptyData) {
  const json state = json::parse(R"([
      {"id":"line-break","b64":"AQID\nBA=="},
      {"id":"not-base64","b64":"A?=="},
      {"id":"no-data"},
      {"b64":"AQID"},
      "not an object",
      {"id":"good","b64":"AQID"}])");
  EXPECT_EQ(run_restore_state({{"state", state}}, kSlot, &plugin).at("event"), "state-restored");
  ASSERT_EQ(plugin.state.chunks.size(), 5u);
  const std::vector<std::string> ids{"line-break", "not-base64", "no-data", "", "good"};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(plugin.state.chunks[i].id, ids[i]);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(plugin.state.chunks[i].data.empty()) << ids[i];
  EXPECT_EQ(plugin.state.chunks[3].data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(plugin.state.chunks[4].data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(StateCommands, ARefusedRestoreForwardsThePlugInsMessage) {
  plugin.restore_failure = make_error(ExitCode::PLUGIN_STATE_FAILED, "Plugin rejected the saved state.");
  EXPECT_EQ(run_restore_state({{"state", json::parse(R"([{"id":"clap-state","b64":""}])")}}, kSlot, &plugin),
            error_event("restore-state", "Plugin rejected the saved state."));
}

// ---- the saved state of add-slot ----

TEST_F(StateCommands, AddSlotRestoresOnlyANonEmptyStateArray) {
  const std::vector<json> nothing_to_restore{json::object(), json{{"state", json::array()}},
                                             json{{"state", json::object()}}, json{{"state", "AQID"}}};
  for (const auto& command : nothing_to_restore) EXPECT_EQ(restore_saved_state(command, plugin), std::nullopt) << command;
  EXPECT_EQ(plugin.restores, 0);

  EXPECT_EQ(restore_saved_state({{"state", json::parse(R"([{"id":"clap-state","b64":"AQID"}])")}}, plugin),
            std::nullopt);
  ASSERT_EQ(plugin.state.chunks.size(), 1u);
  EXPECT_EQ(plugin.state.chunks[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(StateCommands, AddSlotWithAStateWhoseElementsAreNoObjectsPassesAnEmptyState) {
  plugin.state = OpaqueState{{{"old", {1}}}};
  EXPECT_EQ(restore_saved_state({{"state", json::array({1, "x"})}}, plugin), std::nullopt);
  EXPECT_EQ(plugin.restores, 1);
  EXPECT_TRUE(plugin.state.chunks.empty());
}

TEST_F(StateCommands, AddSlotReportsARefusedSavedState) {
  plugin.restore_failure = make_error(ExitCode::PLUGIN_STATE_FAILED, "Plugin rejected the saved state.");
  EXPECT_EQ(restore_saved_state({{"state", json::parse(R"([{"id":"clap-state","b64":"AQID"}])")}}, plugin),
            "Saved state could not be restored: Plugin rejected the saved state.");
}

// ---- presets ----

TEST_F(StateCommands, ListPresetsAnswersTheAdaptersEntriesInItsOrder) {
  plugin.preset_list = {{"file:/p/b.clp", "Bright", "Leads"}, {"file:/p/a.clp", "Air", ""}, {"x", "Bad \xFF", "\xC3"}};
  const auto event = run_list_presets(kSlot, &plugin);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(*event, json::parse(R"({"event":"presets","slot":2,"presets":[
      {"id":"file:/p/b.clp","name":"Bright","folder":"Leads"},
      {"id":"file:/p/a.clp","name":"Air","folder":""},
      {"id":"x","name":"","folder":""}]})"));
}

TEST_F(StateCommands, ListPresetsWithoutPresetsAnswersAnEmptyList) {
  EXPECT_EQ(run_list_presets(kSlot, &plugin), json::parse(R"({"event":"presets","slot":2,"presets":[]})"));
}

TEST(StateCommandsWithoutSlot, PresetCommandsAnswerNothing) {
  EXPECT_EQ(run_list_presets(kSlot, nullptr), std::nullopt);
  EXPECT_EQ(run_load_preset({{"preset", "x"}}, kSlot, nullptr), std::nullopt);
}

TEST_F(StateCommands, LoadPresetLoadsTheIdAndEchoesIt) {
  plugin.preset_list = {{"file:/p/a.clp", "Air", ""}};
  EXPECT_EQ(run_load_preset({{"preset", "file:/p/a.clp"}}, kSlot, &plugin),
            json::parse(R"({"event":"preset-loaded","slot":2,"preset":"file:/p/a.clp"})"));
  EXPECT_EQ(plugin.loaded_presets, (std::vector<std::string>{"file:/p/a.clp"}));
}

TEST_F(StateCommands, LoadPresetForwardsTheRefusal) {
  plugin.preset_list = {{"file:/p/a.clp", "Air", ""}};
  EXPECT_EQ(run_load_preset({{"preset", "file:/p/missing.clp"}}, kSlot, &plugin),
            error_event("load-preset", "Unknown preset."));
  EXPECT_TRUE(plugin.loaded_presets.empty());
}

TEST_F(StateCommands, LoadPresetReadsAMissingOrNonStringPresetAsEmpty) {
  plugin.preset_list = {{"", "Unnamed", ""}};
  EXPECT_EQ(run_load_preset(json::object(), kSlot, &plugin),
            json::parse(R"({"event":"preset-loaded","slot":2,"preset":""})"));
  // The answer echoes the command's value as it came.
  EXPECT_EQ(run_load_preset({{"preset", 5}}, kSlot, &plugin),
            json::parse(R"({"event":"preset-loaded","slot":2,"preset":5})"));
  EXPECT_EQ(plugin.loaded_presets, (std::vector<std::string>{"", ""}));
}

}  // namespace
