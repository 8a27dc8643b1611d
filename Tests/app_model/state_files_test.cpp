#include "state_files.h"

#include "app_model.h"
#include "model_fixture.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velt::app {
namespace {

namespace fs = std::filesystem;
using testing::TwoChains;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// A model with something in every part of the state.
AppState full_state() {
  TwoChains f;
  EXPECT_TRUE(f.model.setLoadState(f.comp, LoadState::Loaded));
  EXPECT_TRUE(f.model.setLoadState(f.eq, LoadState::Quarantined, "It crashed the engine."));
  EXPECT_TRUE(f.model.changeChain(f.all, {.input = std::nullopt, .output = std::nullopt, .bypassed = true}));
  EXPECT_TRUE(f.model.saveYourPreset(f.comp, "Soft"));
  EXPECT_TRUE(f.model.saveChainPreset(f.browser, "Voice"));
  EXPECT_TRUE(f.model.addExcludedApp("Zoom"));
  EXPECT_TRUE(f.model.setBufferSize(128));
  f.model.setOpenAtLogin(true);
  return f.model.state();
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StateFiles, EverythingComesBackAfterARestartWithLoadedPluginsToBeLoadedAgain) {
  velt::testing::ScratchDir folder;
  const AppState kept = full_state();
  ASSERT_TRUE(StateFiles(folder.path()).save(kept));
  EXPECT_EQ(files_in(folder.path()), (std::vector<fs::path>{"chains.json", "presets.json", "settings.json"}));

  const LoadedState loaded = StateFiles(folder.path()).load();
  EXPECT_TRUE(loaded.messages.empty());
  AppState expected = kept;
  expected.chains[0].plugins[0].state = LoadState::Loading;  // was Loaded; Quarantined stays
  EXPECT_EQ(loaded.state, expected);

  // The next plug-in after a restart gets a new id.
  AppModel model(loaded.state);
  EXPECT_EQ(model.insertPlugin(expected.chains[1].id, testing::compressor(), std::nullopt)->id, 3);
}

TEST(StateFiles, AFirstStartHasNoFilesAndNoMessages) {
  velt::testing::ScratchDir folder;
  const LoadedState loaded = StateFiles(folder.path()).load();
  EXPECT_EQ(loaded.state, AppState{});
  EXPECT_TRUE(loaded.messages.empty());
}

// A file that cannot be read is kept aside, named in a message, and the other parts still come back.
TEST(StateFiles, AnUnreadableFileIsKeptAsideAndTheRestIsRead) {
  const AppState kept = full_state();
  struct Case {
    const char* file;
    std::string text;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"chains.json", "{\"version\":1,\"chains\":[", "not valid JSON"},
      {"chains.json", R"({"version":1,"nextChainNumber":3,"nextPluginId":1,"chains":[{"id":"chain-1","input":"A","output":"B",
        "bypassed":false,"plugins":[{"id":1,"name":"x","format":"CLAP","path":"/p","uid":"u","bypassed":false,"preset":"",
        "savedState":"","state":"Loaded","reason":""}]}]})",
       "next numbers are below"},
      {"presets.json", R"({"version":1,"yourPresets":{"CLAP:u":{"Soft":3}},"chainPresets":{}})", "preset \"Soft\" of CLAP:u is not a string"},
      {"settings.json", R"({"version":1,"bufferSize":300,"openAtLogin":false,"excludedApps":[]})", "not 128, 256 or 512"},
      {"settings.json", R"({"version":2})", "another version"},
  };
  for (const Case& c : cases) {
    velt::testing::ScratchDir folder;
    ASSERT_TRUE(StateFiles(folder.path()).save(kept));
    write_text(folder.path() / c.file, c.text);

    StateFiles files(folder.path());
    const LoadedState loaded = files.load();
    ASSERT_EQ(loaded.messages.size(), 1u) << c.file;
    const std::string& message = loaded.messages[0];
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    EXPECT_NE(message.find(".unreadable-"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(folder.path() / c.file));
    int aside = 0;
    for (const fs::path& name : files_in(folder.path()))
      if (name.native().starts_with(std::string(c.file) + ".unreadable-")) {
        ++aside;
        EXPECT_EQ(read_text(folder.path() / name), c.text);
      }
    EXPECT_EQ(aside, 1) << c.file;
    const std::string spoilt = c.file;
    EXPECT_EQ(loaded.state.chains.size(), spoilt == "chains.json" ? 0u : kept.chains.size()) << c.file;
    EXPECT_EQ(loaded.state.chainPresets.size(), spoilt == "presets.json" ? 0u : kept.chainPresets.size()) << c.file;
    EXPECT_EQ(loaded.state.settings, spoilt == "settings.json" ? Settings{} : kept.settings) << c.file;

    // Saving again writes a new file beside the one kept aside.
    ASSERT_TRUE(files.save(loaded.state));
    EXPECT_EQ(files_in(folder.path()).size(), 4u);
  }
}

TEST(StateFiles, ASaveThatCannotWriteSaysWhereAndLeavesTheKeptFileWhole) {
  velt::testing::ScratchDir folder;
  const AppState kept = full_state();
  ASSERT_TRUE(StateFiles(folder.path()).save(kept));
  const std::string before = read_text(folder.path() / "chains.json");
  // A folder in the way of the temporary file's rename.
  fs::remove(folder.path() / "settings.json");
  fs::create_directory(folder.path() / "settings.json");
  fs::create_directory(folder.path() / "settings.json" / "x");
  AppState changed = kept;
  changed.settings.bufferSize = 512;
  const auto saved = StateFiles(folder.path()).save(changed);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("cannot keep its settings in " + (folder.path() / "settings.json").string()), std::string::npos) << saved.error();
  EXPECT_EQ(files_in(folder.path()), (std::vector<fs::path>{"chains.json", "presets.json", "settings.json"}));  // no temporary left
  EXPECT_EQ(read_text(folder.path() / "chains.json"), before);
}

}  // namespace
}  // namespace velt::app
