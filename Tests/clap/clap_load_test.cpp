// Loading CLAP modules: bundle forms, the failures of each loading step, selection by uid, identity,
// audio ports, capabilities and the category rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapter_support/category.h"
#include "clap_test_support.h"
#include "plist_fixture.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using clap_test::loaded;
using clap_test::ResidentModule;
using clap_test::test_plugin;
using mosk::Availability;
using mosk::ExitCode;
using velt::testing::PlistFormat;
using velt::testing::ScratchDir;
using velt::testing::write_plist;

struct LoadFailure {
  const char* what;
  std::string path;
  std::string uid;
  ExitCode code;
  std::string message;
};

class ClapLoadFailure : public testing::TestWithParam<LoadFailure> {};

TEST_P(ClapLoadFailure, FailsWithItsMessageAndLeavesNothingInstantiated) {
  const LoadFailure& c = GetParam();
  mosk::ClapAdapter adapter;
  const mosk::LoadStatus status = adapter.load(c.path, c.uid);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.error.code, c.code);
  EXPECT_EQ(status.error.message, c.message);
  EXPECT_EQ(adapter.identity().uid, "");
  EXPECT_EQ(adapter.identity().format, "");
  EXPECT_FALSE(adapter.live_prepare(48000, 64).ok);
}

INSTANTIATE_TEST_SUITE_P(
    EachLoadingStep, ClapLoadFailure,
    testing::Values(
        LoadFailure{"missing path", test_plugin("missing.clap"), "", ExitCode::PLUGIN_NOT_FOUND,
                    "Plugin path does not exist: " + test_plugin("missing.clap")},
        LoadFailure{"no entry symbol", test_plugin("no_entry.clap"), "", ExitCode::PLUGIN_LOAD_FAILED,
                    "Module does not export the 'clap_entry' symbol."},
        LoadFailure{"version 0", test_plugin("version_zero.clap"), "", ExitCode::PLUGIN_LOAD_FAILED,
                    "Plugin reports an incompatible CLAP ABI version."},
        LoadFailure{"entry init", test_plugin("entry_init_fails.clap"), "", ExitCode::PLUGIN_LOAD_FAILED,
                    "clap_entry.init() failed."},
        LoadFailure{"no factory", test_plugin("no_factory.clap"), "", ExitCode::PLUGIN_LOAD_FAILED,
                    "Plugin exposes no clap plugin-factory."},
        LoadFailure{"only a null id", test_plugin("null_id_only.clap"), "", ExitCode::PLUGIN_LOAD_FAILED,
                    "Plugin factory advertises no plugins."},
        LoadFailure{"create returns null", test_plugin("load_failures.clap"), "velt.test.create-null",
                    ExitCode::PLUGIN_LOAD_FAILED, "create_plugin() returned null."},
        LoadFailure{"plugin init", test_plugin("load_failures.clap"), "velt.test.init-fails",
                    ExitCode::PLUGIN_LOAD_FAILED, "plugin.init() failed."},
        LoadFailure{"uid not in bundle", test_plugin("trio.clap"), "velt.test.nope", ExitCode::PLUGIN_LOAD_FAILED,
                    "No plugin with uid 'velt.test.nope' in this bundle."}),
    [](const testing::TestParamInfo<LoadFailure>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(ClapLoad, AFileThatIsNoModuleReportsTheLoadersReason) {
  ScratchDir dir;
  const fs::path fake = dir.path() / "Fake.clap";
  std::ofstream(fake) << "not a shared object";
  mosk::ClapAdapter adapter;
  const mosk::LoadStatus status = adapter.load(fake.string(), "");
  ASSERT_FALSE(status.ok);
  EXPECT_TRUE(status.error.message.starts_with("Failed to dlopen the plugin: ")) << status.error.message;
  EXPECT_GT(status.error.message.size(), std::string("Failed to dlopen the plugin: ").size());
  EXPECT_EQ(status.error.hint, "The file may not be a loadable module for this architecture.");
}

TEST(ClapLoad, ABundleDirectoryWithoutItsModuleIsMalformed) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "Empty.clap" / "Contents" / "MacOS");
  mosk::ClapAdapter adapter;
  const mosk::LoadStatus status = adapter.load((dir.path() / "Empty.clap").string(), "");
  ASSERT_FALSE(status.ok);
  EXPECT_EQ(status.error.message, "CLAP bundle has no executable at Contents/MacOS.");
  EXPECT_EQ(status.error.hint, "The bundle may be malformed.");
}

// A .clap folder without Contents is a plain folder: the error names the plug-ins inside it.
TEST(ClapLoad, AFolderWithoutContentsNamesThePluginsInsideIt) {
  ScratchDir dir;
  const fs::path prom = dir.path() / "ProM.clap";
  fs::create_directories(prom);
  fs::create_symlink(test_plugin("stereo_gain.clap"), prom / "ProM.clap");
  fs::create_directories(dir.path() / "Empty.clap");
  const std::string hint = "A .clap folder without Contents is a plain folder of plug-ins.";
  const std::pair<fs::path, std::string> cases[] = {
      {prom, "This folder is not a CLAP bundle; open the CLAP plug-in inside it: " + (prom / "ProM.clap").string() + "."},
      {dir.path() / "Empty.clap", "This folder is not a CLAP bundle and holds no CLAP plug-in."},
  };
  for (const auto& [folder, message] : cases) {
    mosk::ClapAdapter adapter;
    const mosk::LoadStatus status = adapter.load(folder.string(), "");
    ASSERT_FALSE(status.ok) << folder;
    EXPECT_EQ(status.error.message, message);
    EXPECT_EQ(status.error.hint, hint);
  }
  EXPECT_TRUE(loaded((prom / "ProM.clap").string(), ""));
}

TEST(ClapLoad, AFailingFactoryLookupStillDeinitialisesTheEntry) {
  ResidentModule module(test_plugin("no_factory.clap"));
  auto inits = module.function<int()>("velt_entry_inits");
  auto deinits = module.function<int()>("velt_entry_deinits");
  ASSERT_TRUE(inits && deinits);
  mosk::ClapAdapter adapter;
  EXPECT_FALSE(adapter.load(test_plugin("no_factory.clap"), "").ok);
  EXPECT_EQ(inits(), 1);
  EXPECT_EQ(deinits(), 1);
}

TEST(ClapLoad, AFailingEntryInitIsNotDeinitialised) {
  ResidentModule module(test_plugin("entry_init_fails.clap"));
  auto deinits = module.function<int()>("velt_entry_deinits");
  ASSERT_TRUE(deinits);
  mosk::ClapAdapter adapter;
  EXPECT_FALSE(adapter.load(test_plugin("entry_init_fails.clap"), "").ok);
  EXPECT_EQ(deinits(), 0);
}

TEST(ClapLoad, AnEntryOfCLAPVersionTwoIsAccepted) {
  auto adapter = loaded(test_plugin("version_two.clap"), "velt.test.no-features");
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->identity().uid, "velt.test.no-features");
}

TEST(ClapLoad, UnloadingDeinitialisesTheEntryOnceTheInstanceIsGone) {
  ResidentModule module(test_plugin("version_two.clap"));
  auto deinits = module.function<int()>("velt_entry_deinits");
  ASSERT_TRUE(deinits);
  {
    auto adapter = loaded(test_plugin("version_two.clap"), "velt.test.no-features");
    ASSERT_TRUE(adapter);
    EXPECT_EQ(deinits(), 0);
  }
  EXPECT_EQ(deinits(), 1);
}

TEST(ClapLoad, BundleDirectoryResolvesToItsModuleWithOrWithoutTrailingSlashes) {
  for (const std::string& path : {test_plugin("Bundled.clap"), test_plugin("Bundled.clap/"), test_plugin("Bundled.clap//")}) {
    auto adapter = loaded(path);
    ASSERT_TRUE(adapter) << path;
    EXPECT_EQ(adapter->identity().uid, "velt.test.stereo-gain") << path;
  }
}

TEST(ClapLoad, ABundleLoadsTheExecutableItsInfoPlistNames) {
  for (const auto format : {PlistFormat::Xml, PlistFormat::Binary}) {
    ScratchDir dir;
    const fs::path contents = dir.path() / "Renamed.clap" / "Contents";
    fs::create_directories(contents / "MacOS");
    fs::copy_file(test_plugin("stereo_gain.clap"), contents / "MacOS" / "gain-module");
    ASSERT_TRUE(write_plist(contents / "Info.plist",
                            "<dict><key>CFBundleExecutable</key><string>gain-module</string></dict>", format));
    auto adapter = loaded((dir.path() / "Renamed.clap").string());
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->identity().name, "Stereo Gain");
  }
}

TEST(ClapLoad, ABundleNamedOnlyByItsExtensionLooksForAModuleOfThatName) {
  ScratchDir dir;
  const fs::path macos = dir.path() / ".clap" / "Contents" / "MacOS";
  fs::create_directories(macos);
  fs::copy_file(test_plugin("stereo_gain.clap"), macos / ".clap");
  auto adapter = loaded((dir.path() / ".clap").string());
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->identity().name, "Stereo Gain");
}

TEST(ClapLoad, ABundleOfThreeWithAnEmptyUidListsThemWithoutInstantiating) {
  auto adapter = loaded(test_plugin("trio.clap"));
  ASSERT_TRUE(adapter);
  EXPECT_TRUE(adapter->isMultiPlugin());
  const std::vector<mosk::BundlePluginRef> list = adapter->enumerate();
  ASSERT_EQ(list.size(), 3u);  // the null-id descriptor is not listed
  EXPECT_EQ(list[0].uid, "velt.test.trio.first");
  EXPECT_EQ(list[0].name, "Trio First");
  EXPECT_EQ(list[0].vendor, "Velt Tests");
  EXPECT_EQ(list[0].category, "reverb");
  EXPECT_EQ(list[1].uid, "velt.test.trio.second");
  EXPECT_EQ(list[1].category, "");
  EXPECT_EQ(list[2].uid, "velt.test.trio.third");
  EXPECT_EQ(list[2].name, "");  // a null name becomes empty
  const mosk::PluginIdentity id = adapter->identity();
  EXPECT_EQ(id.uid + id.name + id.vendor + id.version + id.format + id.category, "");
  EXPECT_EQ(adapter->audioInfo().output_channels, 0u);
}

TEST(ClapLoad, AUidSelectsExactlyThatPluginOfTheBundle) {
  struct Case {
    std::string uid;
    std::string name;
    std::string category;
  };
  for (const Case& c : {Case{"velt.test.trio.first", "Trio First", "effect"},
                        Case{"velt.test.trio.second", "Trio Second", "effect"},
                        Case{"velt.test.trio.third", "", "note-effect"}}) {
    auto adapter = loaded(test_plugin("trio.clap"), c.uid);
    ASSERT_TRUE(adapter);
    const mosk::PluginIdentity id = adapter->identity();
    EXPECT_EQ(id.uid, c.uid);
    EXPECT_EQ(id.name, c.name);
    EXPECT_EQ(id.vendor, "Velt Tests");
    EXPECT_EQ(id.version, "1.0.0");
    EXPECT_EQ(id.format, "clap");
    EXPECT_EQ(id.category, c.category) << c.uid;
    EXPECT_TRUE(adapter->isMultiPlugin());
  }
}

TEST(ClapLoad, AFailedUidSearchKeepsTheBundleList) {
  mosk::ClapAdapter adapter;
  EXPECT_FALSE(adapter.load(test_plugin("trio.clap"), "velt.test.nope").ok);
  EXPECT_EQ(adapter.enumerate().size(), 3u);
}

TEST(ClapLoad, IdentityFallsBackToUnknownAndRepairsInvalidText) {
  auto plain = loaded(test_plugin("load_failures.clap"), "velt.test.no-features");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->identity().category, "unknown");
  EXPECT_EQ(plain->identity().vendor, "");
  EXPECT_EQ(plain->identity().version, "");

  auto odd = loaded(test_plugin("load_failures.clap"), "velt.test.bad-text");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->identity().name, "Bad\xEF\xBF\xBD Text");
}

TEST(ClapLoad, AudioInfoCountsEveryPortAndItsChannels) {
  auto sidechain = loaded(test_plugin("sidechain.clap"));
  ASSERT_TRUE(sidechain);
  const mosk::AudioInfo info = sidechain->audioInfo();
  EXPECT_EQ(info.input_buses, 2u);
  EXPECT_EQ(info.input_channels, 4u);
  EXPECT_EQ(info.output_buses, 1u);
  EXPECT_EQ(info.output_channels, 2u);

  auto mono = loaded(test_plugin("mono_to_stereo.clap"));
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->audioInfo().input_channels, 1u);

  auto portless = loaded(test_plugin("load_failures.clap"), "velt.test.no-ports");
  ASSERT_TRUE(portless);
  EXPECT_EQ(portless->audioInfo().input_buses + portless->audioInfo().output_buses, 0u);
}

TEST(ClapLoad, CapabilitiesFollowTheExtensionsThePluginOffers) {
  mosk::ClapAdapter empty;
  EXPECT_EQ(empty.capabilities().editor, Availability::UNSUPPORTED);
  EXPECT_EQ(empty.capabilities().note_input, Availability::UNKNOWN);
  EXPECT_EQ(empty.capabilities().state, Availability::UNKNOWN);
  EXPECT_EQ(empty.editorInfo().availability, Availability::UNSUPPORTED);

  auto gain = loaded(test_plugin("stereo_gain.clap"));
  ASSERT_TRUE(gain);
  EXPECT_EQ(gain->capabilities().state, Availability::SUPPORTED);
  EXPECT_EQ(gain->capabilities().note_input, Availability::UNSUPPORTED);
  EXPECT_EQ(gain->capabilities().editor, Availability::UNSUPPORTED);

  auto save_only = loaded(test_plugin("load_failures.clap"), "velt.test.save-only");
  ASSERT_TRUE(save_only);
  EXPECT_EQ(save_only->capabilities().state, Availability::UNSUPPORTED);

  for (const char* uid : {"velt.test.probe", "velt.test.probe.midi"}) {
    auto probe = loaded(test_plugin("host_probe.clap"), uid);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->capabilities().note_input, Availability::SUPPORTED) << uid;
  }
  auto no_notes = loaded(test_plugin("host_probe.clap"), "velt.test.probe.no-input");
  ASSERT_TRUE(no_notes);
  EXPECT_EQ(no_notes->capabilities().note_input, Availability::UNSUPPORTED);
}

TEST(ClapLoad, TheFactoryPicksTheClapAdapterForClapPathsInAnyCase) {
  for (const char* path : {"/x/Reverb.clap", "/x/Reverb.CLAP//"}) {
    auto adapter = mosk::make_adapter(path);
    ASSERT_TRUE(adapter.has_value()) << path;
    EXPECT_NE(dynamic_cast<mosk::ClapAdapter*>(adapter->get()), nullptr) << path;
  }
}

TEST(ClapLoad, EditorsAreNotOfferedYet) {
  auto gain = loaded(test_plugin("stereo_gain.clap"));
  ASSERT_TRUE(gain);
  const mosk::EditorAttachResult result = gain->editor_attach(nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.width, 0u);
  EXPECT_EQ(result.height, 0u);
  gain->editor_detach();
}

TEST(ClapCategory, TheFirstMatchingFamilyWinsOnAPlainSubstringSearch) {
  struct Case {
    const char* tags;
    const char* category;
  };
  for (const Case& c : {Case{"Audio-Effect|Reverb|", "reverb"}, Case{"audio-effect|filter|delay|", "delay"},
                        Case{"audio-effect|stereo|", ""}, Case{"audio-effect|Limiter|reverb|", "limiter"},
                        Case{"mushroom|", "reverb"}, Case{"frequency|", "eq"}, Case{"de-esser|", "dynamics"},
                        Case{"MAXIMIZER", "limiter"}, Case{"transient|", "dynamics"}, Case{"", ""}}) {
    EXPECT_EQ(mosk::category_from_tags(c.tags), c.category) << c.tags;
  }
}

}  // namespace
