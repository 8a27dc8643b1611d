// Presets: listing through the module's preset-discovery providers and loading through the plug-in's
// preset-load extension.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "clap_test_support.h"
#include "probe_records.h"

namespace {

namespace fs = std::filesystem;
using clap_test::loaded;
using clap_test::ResidentModule;
using clap_test::test_plugin;

// A preset folder for the provider, named to it through VELT_TEST_PRESET_DIR.
class ClapPresets : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "clap-presets-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    write("Top.veltpreset", "Top Name|top|clap|velt.test.preset-host\n");
    write("NoName.veltpreset", "|nn|clap|velt.test.preset-host\n");
    write("Rejected.veltpreset", "Rejected|reject|clap|velt.test.preset-host\n");
    write("Foreign.veltpreset", "Foreign|f|clap|someone.else\n");
    write("sub/Two.veltpreset", "B|b|clap|velt.test.preset-host\nA|a|clap|velt.test.preset-host\n");
    write("sub/Upper.VELTPRESET", "");
    write("sub/notes.txt", "");
    write("sub/deeper/Deep.veltpreset", "");
    fs::create_symlink(root_ / "Top.veltpreset", root_ / "Link.veltpreset");
    fs::create_directory_symlink(root_ / "sub", root_ / "linked-sub");
    setenv("VELT_TEST_PRESET_DIR", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELT_TEST_PRESET_DIR");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void write(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << content;
  }

  std::string file_id(const std::string& relative, const std::string& key) const {
    return "clap:0\n" + (root_ / relative).string() + "\n" + key;
  }

  fs::path root_;
};

TEST_F(ClapPresets, ListsThePresetsThatNameThisPluginInFolderAndNameOrder) {
  auto host = loaded(test_plugin("preset_provider.clap"));
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->discovers_presets());
  const std::vector<mosk::PresetEntry> presets = host->presets();

  struct Expected {
    std::string name;
    std::string folder;
    std::string id;
  };
  const std::vector<Expected> expected = {
      {"Bright", "", "clap:1\n\nbright"},
      {"Init", "", "clap:1\n\ninit"},
      {"NoName", "", file_id("NoName.veltpreset", "nn")},
      {"Rejected", "", file_id("Rejected.veltpreset", "reject")},
      {"Top Name", "", file_id("Top.veltpreset", "top")},
      {"A", "sub", file_id("sub/Two.veltpreset", "a")},
      {"B", "sub", file_id("sub/Two.veltpreset", "b")},
      {"Deep", "sub/deeper", file_id("sub/deeper/Deep.veltpreset", "")},
  };
  ASSERT_EQ(presets.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(presets[i].name, expected[i].name) << i;
    EXPECT_EQ(presets[i].folder, expected[i].folder) << i;
    EXPECT_EQ(presets[i].id, expected[i].id) << i;
  }
}

TEST_F(ClapPresets, PresetIdsLoadBackWithTheirKindLocationAndKey) {
  ResidentModule module(test_plugin("preset_provider.clap"));
  auto* seen = module.function<testclap::PresetLoadSeen*()>("velt_preset_load_seen")();
  auto host = loaded(test_plugin("preset_provider.clap"));
  ASSERT_TRUE(host);
  for (const mosk::PresetEntry& preset : host->presets()) {
    const auto error = host->load_preset(preset.id);
    if (preset.name == "Rejected") {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->message, "The plug-in rejected the preset.");
      continue;
    }
    ASSERT_FALSE(error.has_value()) << preset.name << ": " << error->message;
    const bool inside = preset.id.starts_with("clap:1");
    EXPECT_EQ(seen->kind, inside ? 1u : 0u);
    EXPECT_EQ(seen->location_null, inside) << preset.name;
    const std::string rebuilt = "clap:" + std::to_string(seen->kind) + "\n" + seen->location + "\n" + seen->load_key;
    EXPECT_EQ(rebuilt, preset.id);
    EXPECT_EQ(seen->load_key_null, preset.name == "Deep");
  }
}

// The plug-in would open a file location itself: a FIFO would block it, a device never end.
TEST_F(ClapPresets, AFileLocationThatIsNoRegularFileNeverReachesThePlugin) {
  ResidentModule module(test_plugin("preset_provider.clap"));
  auto* seen = module.function<testclap::PresetLoadSeen*()>("velt_preset_load_seen")();
  auto host = loaded(test_plugin("preset_provider.clap"));
  ASSERT_TRUE(host);
  const std::string fifo = (root_ / "Blocking.veltpreset").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int calls = seen->calls;
  for (const std::string& location : {fifo, std::string("/dev/zero"), root_.string(), (root_ / "missing").string(),
                                      (root_ / "Top.veltpreset").string() + std::string("\0x", 2)}) {
    const auto error = host->load_preset("clap:0\n" + location + "\ntop");
    ASSERT_TRUE(error.has_value()) << location;
    EXPECT_EQ(error->message, "Cannot read the preset file.");
  }
  EXPECT_EQ(seen->calls, calls) << "the plug-in was never asked";
}

TEST_F(ClapPresets, MalformedIdsAndPluginsWithoutPresetLoadingAreUnknownPresets) {
  auto host = loaded(test_plugin("preset_provider.clap"));
  ASSERT_TRUE(host);
  for (const char* id : {"init", "file:/x.veltpreset", "clap:1\ninit", "clap:1", ""}) {
    const auto error = host->load_preset(id);
    ASSERT_TRUE(error.has_value()) << id;
    EXPECT_EQ(error->message, "Unknown preset.");
    EXPECT_EQ(error->code, mosk::ExitCode::PLUGIN_STATE_FAILED);
  }
  auto gain = loaded(test_plugin("stereo_gain.clap"));
  ASSERT_TRUE(gain);
  EXPECT_EQ(gain->load_preset("clap:1\n\ninit")->message, "Unknown preset.");
  EXPECT_FALSE(gain->discovers_presets());
  EXPECT_TRUE(gain->presets().empty());
}

TEST_F(ClapPresets, TheDraftIdsAreUnderstoodToo) {
  auto host = loaded(test_plugin("preset_provider_draft.clap"));
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->discovers_presets());
  const auto presets = host->presets();
  EXPECT_EQ(presets.size(), 8u);
  EXPECT_FALSE(host->load_preset("clap:1\n\ninit").has_value());
}

TEST_F(ClapPresets, PresetLoadingWithoutADiscoveryFactoryDiscoversNothing) {
  auto host = loaded(test_plugin("preset_load_only.clap"));
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->discovers_presets());
  EXPECT_TRUE(host->presets().empty());
  EXPECT_FALSE(host->load_preset("clap:1\n\ninit").has_value());

  mosk::ClapAdapter nothing;
  EXPECT_FALSE(nothing.discovers_presets());
  EXPECT_TRUE(nothing.presets().empty());
}

}  // namespace
