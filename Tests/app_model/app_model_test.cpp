#include "app_model.h"
#include "model_fixture.h"
#include "model_json.h"

#include <gtest/gtest.h>

#include <functional>

namespace velt::app {
namespace {

using testing::compressor;
using testing::equaliser;
using testing::TwoChains;
using Ids = std::vector<std::int64_t>;

TEST(AppModel, NewChainGivesEachPairOneChainAndAnswersExistedForTheSamePair) {
  AppModel model;
  const auto first = model.newChain("Firefox", kAllOutputs);
  ASSERT_TRUE(first) << first.error();
  EXPECT_FALSE(first->existed);
  const auto again = model.newChain("Firefox", kAllOutputs);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->existed);
  EXPECT_EQ(again->chain.id, first->chain.id);
  const auto other = model.newChain("Firefox", "USB Headset");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->existed);
  EXPECT_NE(other->chain.id, first->chain.id);
  EXPECT_EQ(model.state().chains.size(), 2u);
}

TEST(AppModel, ChangeChainMovesItsPluginsAlongAndRefusesAPairAnotherChainTakes) {
  TwoChains f;
  const auto changed = f.model.changeChain(f.browser, {.input = "Chromium", .output = std::nullopt, .bypassed = true});
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(changed->input, "Chromium");
  EXPECT_TRUE(changed->bypassed);
  EXPECT_EQ(f.ids(f.browser), (Ids{f.comp, f.eq}));
  const auto taken = f.model.changeChain(f.browser, {.input = kAllApps, .output = std::nullopt, .bypassed = std::nullopt});
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().find("already takes All Apps"), std::string::npos) << taken.error();
}

TEST(AppModel, PluginsAreInsertedMovedAndBypassedByOneBasedPosition) {
  TwoChains f;
  const auto top = f.model.insertPlugin(f.browser, compressor(), 1);
  ASSERT_TRUE(top) << top.error();
  EXPECT_EQ(top->state, LoadState::Loading);
  EXPECT_EQ(f.ids(f.browser), (Ids{top->id, f.comp, f.eq}));
  ASSERT_TRUE(f.model.changePlugin(top->id, {.bypassed = true, .position = 3}));
  EXPECT_EQ(f.ids(f.browser), (Ids{f.comp, f.eq, top->id}));
  EXPECT_TRUE(f.model.findPlugin(top->id)->bypassed);
  ASSERT_TRUE(f.model.changePlugin(f.eq, {.bypassed = true, .position = std::nullopt}));
  EXPECT_EQ(f.ids(f.browser), (Ids{f.comp, f.eq, top->id}));
  ASSERT_TRUE(f.model.removePlugin(f.comp));
  EXPECT_EQ(f.ids(f.browser), (Ids{f.eq, top->id}));
}

TEST(AppModel, CopyDuplicatesBelowWithItsSettingsCopiesOrMovesToAnotherChainsEnd) {
  TwoChains f;
  ASSERT_TRUE(f.model.setSavedState(f.comp, "Z2VudGxl"));
  const auto duplicate = f.model.copyPlugin(f.comp, std::nullopt, false);
  ASSERT_TRUE(duplicate) << duplicate.error();
  EXPECT_EQ(f.ids(f.browser), (Ids{f.comp, duplicate->id, f.eq}));
  EXPECT_EQ(duplicate->savedState, "Z2VudGxl");
  EXPECT_EQ(duplicate->state, LoadState::Loading);

  const auto copy = f.model.copyPlugin(f.eq, f.all, false);
  ASSERT_TRUE(copy);
  EXPECT_EQ(f.ids(f.all), (Ids{copy->id}));
  EXPECT_EQ(copy->savedState, "ZXE=");
  EXPECT_EQ(f.ids(f.browser).size(), 3u);

  const auto moved = f.model.copyPlugin(f.comp, f.all, true);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->id, f.comp);
  EXPECT_EQ(f.ids(f.all), (Ids{copy->id, f.comp}));
  EXPECT_EQ(f.ids(f.browser), (Ids{duplicate->id, f.eq}));
}

TEST(AppModel, PluginIdsAreNeverGivenTwiceEvenAfterUndo) {
  TwoChains f;
  const auto third = f.model.insertPlugin(f.all, compressor(), std::nullopt);
  ASSERT_TRUE(f.model.undo());
  EXPECT_EQ(f.model.findPlugin(third->id), nullptr);
  const auto fourth = f.model.insertPlugin(f.all, compressor(), std::nullopt);
  EXPECT_GT(fourth->id, third->id);
  EXPECT_GT(third->id, f.eq);
}

// Every refused change answers a sentence and leaves the state exactly as it was.
TEST(AppModel, RefusedChangesAnswerASentenceAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<std::string(TwoChains&)> attempt;  // the error, empty when it was not refused
    const char* says;
  };
  const auto error = [](const auto& outcome) { return outcome ? std::string() : outcome.error(); };
  const std::vector<Case> cases = {
      {"new chain without input", [&](TwoChains& f) { return error(f.model.newChain("", kAllOutputs)); }, "needs an input"},
      {"change unknown chain", [&](TwoChains& f) { return error(f.model.changeChain("nope", {})); }, "no chain \"nope\""},
      {"delete unknown chain", [&](TwoChains& f) { return error(f.model.deleteChain("nope")); }, "its chains are"},
      {"insert into unknown chain", [&](TwoChains& f) { return error(f.model.insertPlugin("nope", compressor(), 1)); }, "no chain"},
      {"insert of another format",
       [&](TwoChains& f) { return error(f.model.insertPlugin(f.browser, {"X", "LV2", "/usr/lib/lv2/x.lv2", "x"}, 1)); },
       "CLAP, VST3 or AU, not \"LV2\""},
      {"insert at 0", [&](TwoChains& f) { return error(f.model.insertPlugin(f.browser, compressor(), 0)); }, "give 1 to 3"},
      {"insert past the end", [&](TwoChains& f) { return error(f.model.insertPlugin(f.browser, compressor(), 4)); }, "give 1 to 3"},
      {"move past the end", [&](TwoChains& f) { return error(f.model.changePlugin(f.comp, {.bypassed = true, .position = 3})); }, "give 1 to 2"},
      {"change unknown plug-in", [&](TwoChains& f) { return error(f.model.changePlugin(99, {.bypassed = true, .position = std::nullopt})); }, "no plug-in 99"},
      {"remove unknown plug-in", [&](TwoChains& f) { return error(f.model.removePlugin(99)); }, "no plug-in 99"},
      {"copy to unknown chain", [&](TwoChains& f) { return error(f.model.copyPlugin(f.comp, "nope", false)); }, "no chain"},
      {"move without chain", [&](TwoChains& f) { return error(f.model.copyPlugin(f.comp, std::nullopt, true)); }, "give the chain"},
      {"load unknown preset", [&](TwoChains& f) { return error(f.model.yourPreset(f.comp, "Soft")); }, "none yet"},
      {"delete unknown preset", [&](TwoChains& f) { return error(f.model.deleteYourPreset(f.comp, "Soft")); }, "named \"Soft\""},
      {"save preset without name", [&](TwoChains& f) { return error(f.model.saveYourPreset(f.comp, "")); }, "needs a name"},
      {"save chain preset of unknown chain", [&](TwoChains& f) { return error(f.model.saveChainPreset("nope", "A")); }, "no chain"},
      {"load unknown chain preset",
       [&](TwoChains& f) { return error(f.model.loadChainPreset(f.browser, "A", [](const PluginSource&) { return true; })); },
       "no chain preset \"A\""},
      {"remove app not excluded", [&](TwoChains& f) { return error(f.model.removeExcludedApp("Zoom")); }, "not excluded"},
      {"exclude All Apps", [&](TwoChains& f) { return error(f.model.addExcludedApp(kAllApps)); }, "cannot be excluded"},
      {"buffer size 64", [&](TwoChains& f) { return error(f.model.setBufferSize(64)); }, "128, 256 or 512"},
      {"undo with nothing to undo", [&](TwoChains&) { AppModel empty; return error(empty.undo()); }, "nothing to undo"},
      {"redo with nothing to redo", [&](TwoChains& f) { return error(f.model.redo()); }, "nothing to redo"},
  };
  for (const Case& c : cases) {
    TwoChains f;
    const AppState before = f.model.state();
    const std::string message = c.attempt(f);
    EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(message.back(), '.') << c.what;
    EXPECT_EQ(f.model.state(), before) << c.what;
  }
}

TEST(AppModel, UndoBringsBackChainsPluginsAndTheirSettingsAsTheyWereAndRedoDoesItAgain) {
  TwoChains f;
  ASSERT_TRUE(f.model.setSavedState(f.comp, "dHdlYWtlZA=="));  // a parameter moved: not a step of its own
  const AppState beforeRemoval = f.model.state();
  ASSERT_TRUE(f.model.deleteChain(f.browser));
  ASSERT_EQ(f.model.findChain(f.browser), nullptr);

  const auto undone = f.model.undo();
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(*undone, "deleting the chain for Firefox");
  EXPECT_EQ(f.model.state(), beforeRemoval);
  EXPECT_EQ(f.model.findPlugin(f.comp)->savedState, "dHdlYWtlZA==");

  ASSERT_TRUE(f.model.redo());
  EXPECT_EQ(f.model.findChain(f.browser), nullptr);
  ASSERT_TRUE(f.model.undo());
  // A new change forgets what could be redone.
  ASSERT_TRUE(f.model.changePlugin(f.eq, {.bypassed = true, .position = std::nullopt}));
  EXPECT_FALSE(f.model.redo());
  // Undo walks back every step: bypass, insert, insert, new chain, new chain.
  for (const char* label : {"switching ZamEQ2", "inserting ZamEQ2", "inserting ZamCompX2", "making the chain for All Apps",
                            "making the chain for Firefox"})
    EXPECT_EQ(f.model.undo().value_or("refused"), label);
  EXPECT_TRUE(f.model.state().chains.empty());
}

TEST(AppModel, WhatTheEngineReportsAndSettingsAreNotUndoSteps) {
  TwoChains f;
  ASSERT_TRUE(f.model.setLoadState(f.comp, LoadState::Failed, "It crashed."));
  ASSERT_TRUE(f.model.setSavedState(f.eq, "bmV3"));
  ASSERT_TRUE(f.model.addExcludedApp("Zoom"));
  ASSERT_TRUE(f.model.setBufferSize(512));
  ASSERT_TRUE(f.model.newChain("Firefox", kAllOutputs));  // existed: nothing made
  EXPECT_EQ(f.model.undo().value_or("refused"), "inserting ZamEQ2");
  EXPECT_EQ(f.model.state().excludedApps, std::vector<std::string>{"Zoom"});
  EXPECT_EQ(f.model.state().settings.bufferSize, 512);
}

TEST(AppModel, TheHistoryKeepsTheLastHundredSteps) {
  AppModel model;
  const std::string chain = model.newChain(kAllApps, kAllOutputs)->chain.id;
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(model.insertPlugin(chain, compressor(), std::nullopt));
  int undone = 0;
  while (model.undo()) ++undone;
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(model.findChain(chain)->plugins.size(), 50u);
}

TEST(AppModel, YourPresetsAreKeptPerPluginIdentityWithTheSettingsOfTheMoment) {
  TwoChains f;
  ASSERT_TRUE(f.model.setSavedState(f.comp, "c29mdA=="));
  ASSERT_TRUE(f.model.saveYourPreset(f.comp, "Soft"));
  EXPECT_EQ(f.model.findPlugin(f.comp)->preset, "Soft");
  const auto other = f.model.insertPlugin(f.all, compressor(), std::nullopt);
  EXPECT_EQ(f.model.yourPresets(other->id).value(), std::vector<std::string>{"Soft"});
  EXPECT_TRUE(f.model.yourPresets(f.eq).value().empty());
  EXPECT_EQ(f.model.yourPreset(other->id, "Soft").value(), "c29mdA==");

  const auto loaded = f.model.presetLoaded(other->id, "Soft", "c29mdA==");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->preset, "Soft");
  EXPECT_EQ(f.model.undo().value_or("refused"), "loading Soft");
  EXPECT_EQ(f.model.findPlugin(other->id)->preset, "");

  ASSERT_TRUE(f.model.deleteYourPreset(f.comp, "Soft"));
  EXPECT_TRUE(f.model.yourPresets(f.comp).value().empty());
  ASSERT_TRUE(f.model.undo());
  EXPECT_EQ(f.model.yourPresets(f.comp).value(), std::vector<std::string>{"Soft"});
}

TEST(AppModel, AChainPresetReplacesAChainsPluginsAndOneNotInstalledGoesInBypassedAndFailed) {
  TwoChains f;
  ASSERT_TRUE(f.model.changePlugin(f.eq, {.bypassed = true, .position = std::nullopt}));
  ASSERT_TRUE(f.model.saveChainPreset(f.browser, "Voice"));
  EXPECT_EQ(f.model.chainPresets(), std::vector<std::string>{"Voice"});
  ASSERT_TRUE(f.model.insertPlugin(f.all, equaliser(), std::nullopt));

  const auto chain = f.model.loadChainPreset(f.all, "Voice", [](const PluginSource& source) { return source.format == "VST3"; });
  ASSERT_TRUE(chain) << chain.error();
  ASSERT_EQ(chain->plugins.size(), 2u);
  EXPECT_EQ(chain->input, kAllApps);
  const Plugin& comp = chain->plugins[0];
  EXPECT_GT(comp.id, f.eq);
  EXPECT_TRUE(comp.bypassed);
  EXPECT_EQ(comp.state, LoadState::Failed);
  EXPECT_EQ(comp.reason, "ZamCompX2 (CLAP) is not installed on this computer.");
  EXPECT_EQ(comp.savedState, "Y29tcA==");
  const Plugin& eq = chain->plugins[1];
  EXPECT_TRUE(eq.bypassed);  // as it was saved
  EXPECT_EQ(eq.state, LoadState::Loading);
  EXPECT_EQ(eq.savedState, "ZXE=");
  EXPECT_EQ(f.model.undo().value_or("refused"), "loading chain preset Voice");
  EXPECT_EQ(f.model.findChain(f.all)->plugins.size(), 1u);
}

TEST(AppModel, ExcludedAppsAreSortedAndEachOnce) {
  AppModel model;
  ASSERT_TRUE(model.addExcludedApp("Zoom"));
  ASSERT_TRUE(model.addExcludedApp("Discord"));
  EXPECT_EQ(model.addExcludedApp("Zoom").value(), (std::vector<std::string>{"Discord", "Zoom"}));
  EXPECT_EQ(model.removeExcludedApp("Discord").value(), std::vector<std::string>{"Zoom"});
}

TEST(ModelJson, PluginsAndChainsHaveTheAgentsMembers) {
  TwoChains f;
  ASSERT_TRUE(f.model.setLoadState(f.eq, LoadState::Quarantined, "It crashed the engine."));
  ASSERT_TRUE(f.model.presetLoaded(f.comp, "Vocal", "eA=="));
  const Json chain = chain_json(*f.model.findChain(f.browser));
  EXPECT_EQ(chain, Json::parse(R"({"id":")" + f.browser + R"(","input":"Firefox","output":"All Outputs","bypassed":false,"plugins":[
      {"id":)" + std::to_string(f.comp) + R"(,"name":"ZamCompX2","format":"CLAP","bypassed":false,"preset":"Vocal","state":"Loading"},
      {"id":)" + std::to_string(f.eq) + R"(,"name":"ZamEQ2","format":"VST3","bypassed":false,"preset":null,"state":"Quarantined",
       "reason":"It crashed the engine."}]})"));
}

}  // namespace
}  // namespace velt::app
