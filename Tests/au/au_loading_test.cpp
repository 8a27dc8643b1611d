// Opening .component bundles and instantiating their components, and what the adapter then tells.
#include <filesystem>

#include "AudioUnitStandIn/AudioUnit.h"
#include "au/au_view.h"
#include "au_test_support.h"
#include "plist_fixture.h"
#include "scanner/audio_unit_listing.h"
#include "scratch_dir.h"

namespace {

using namespace au_test;
using mosk::Availability;
using mosk::ExitCode;

struct LoadFailure {
  const char* bundle;  // a component name, or a path relative to the components folder
  const char* uid;
  ExitCode code;
  std::string message;
  std::string hint;
};

TEST(AuLoading, EachBrokenBundleFailsWithItsOwnMessageAndLeavesTheAdapterEmpty) {
  // The impostor claims the Gain Delay's description with another factory: the registry keeps the first.
  ASSERT_TRUE(loaded("GainDelay")->identity().uid == "aufx:GnDl:Velt");
  const LoadFailure cases[] = {
      {"Missing", "", ExitCode::PLUGIN_NOT_FOUND, "Plugin path does not exist: " + component("Missing"),
       "Check the path to the .component bundle."},
      {"Pair.component/Contents/Info.plist", "", ExitCode::PLUGIN_LOAD_FAILED,
       "Failed to open the path as a bundle: " + kComponents + "Pair.component/Contents/Info.plist",
       "The file may not be a macOS .component bundle."},
      {"NoList", "", ExitCode::PLUGIN_LOAD_FAILED, "Bundle Info.plist has no AudioComponents array.",
       "Only AUv2 .component bundles are supported (AUv3 .appex is out of scope)."},
      {"Empty", "", ExitCode::PLUGIN_LOAD_FAILED, "Bundle advertises no usable AudioComponents entries.", ""},
      {"NoFactory", "", ExitCode::PLUGIN_LOAD_FAILED,
       "Bundle does not export the factory function 'VeltMissingFactory' named in its AudioComponents entry.",
       "The bundle may be malformed or built for another architecture."},
      {"OpenFails", "", ExitCode::PLUGIN_LOAD_FAILED,
       "AudioComponentInstanceNew failed (OSStatus -10875) for 'aufx:OpFl:Velt'.", ""},
      {"Impostor", "", ExitCode::PLUGIN_LOAD_FAILED, "AudioComponentRegister failed for 'aufx:GnDl:Velt'.", ""},
      {"Pair", "aufx:Nope:Velt", ExitCode::PLUGIN_LOAD_FAILED, "No plugin with uid 'aufx:Nope:Velt' in this bundle.",
       "Run `mosk info <bundle>` to list the contained uids."},
  };
  for (const LoadFailure& c : cases) {
    SCOPED_TRACE(c.bundle);
    std::string path = std::string(c.bundle).find('/') == std::string::npos ? component(c.bundle) : kComponents + c.bundle;
    mosk::AuAdapter adapter;
    const mosk::LoadStatus status = adapter.load(path, c.uid);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.error.code, c.code);
    EXPECT_EQ(status.error.message, c.message);
    EXPECT_EQ(status.error.hint, c.hint);
    EXPECT_TRUE(adapter.enumerate().empty());
    EXPECT_EQ(adapter.identity().uid, "");
  }
}

// A scan lists each component by the uid the adapter gives it, however the Info.plist stores the codes:
// as numbers, or as strings longer or shorter than four characters.
TEST(AuLoading, EveryUidAScanListsIsOneTheAdapterLoads) {
  velt::testing::ScratchDir dir;
  const std::filesystem::path bundle = dir.path() / "Codes.component";
  auto entry = [](const std::string& type, const std::string& subtype, const std::string& manufacturer) {
    return "<dict><key>type</key>" + type + "<key>subtype</key>" + subtype + "<key>manufacturer</key>" +
           manufacturer + "<key>name</key><string>Velt: Codes</string>" +
           "<key>factoryFunction</key><string>VeltPairAFactory</string></dict>";
  };
  const std::string body =
      "<dict><key>CFBundleExecutable</key><string>Pair</string><key>AudioComponents</key><array>" +
      entry("<string>aufx</string>", "<integer>1316318513</integer>", "<string>Velt</string>") +  // 'Num1'
      entry("<string>aufx</string>", "<string>LongCode</string>", "<string>Velt Audio</string>") +
      entry("<integer>1635085670</integer>", "<string>Sh</string>", "<string>Vlt</string>") +  // 'aumf'
      "</array></dict>";
  ASSERT_TRUE(velt::testing::write_plist(bundle / "Contents" / "Info.plist", body, velt::testing::PlistFormat::Xml));
  std::filesystem::create_directories(bundle / "Contents" / "MacOS");
  std::filesystem::create_symlink(component("Pair") + "/Contents/MacOS/Pair", bundle / "Contents" / "MacOS" / "Pair");

  std::vector<std::string> listed;
  for (const velt::ScannedPlugin& record : velt::audio_unit_records(bundle.string())) listed.push_back(record.uid);
  EXPECT_EQ(listed, (std::vector<std::string>{"aufx:Num1:Velt", "aufx:Long:Velt", "aumf:Sh:Vlt"}));
  for (const std::string& uid : listed) {
    mosk::AuAdapter adapter;
    const mosk::LoadStatus status = adapter.load(bundle.string(), uid);
    EXPECT_TRUE(status.ok) << uid << ": " << status.error.message;
    EXPECT_EQ(adapter.identity().uid, uid);
  }
}

TEST(AuLoading, ABundleOfTwoComponentsOpenedWithoutUidListsBothAndInstantiatesNone) {
  auto adapter = loaded("Pair");
  EXPECT_TRUE(adapter->isMultiPlugin());
  const auto refs = adapter->enumerate();
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].uid, "aufx:PrA1:Velt");
  EXPECT_EQ(refs[0].vendor, "Velt");  // "  Velt :  Pair A  " loses its spaces
  EXPECT_EQ(refs[0].name, "Pair A");
  EXPECT_EQ(refs[1].uid, "aumf:PrB2:Velt");
  EXPECT_EQ(refs[1].category, "");
  EXPECT_EQ(adapter->identity().name, "");
  const mosk::Capabilities caps = adapter->capabilities();
  EXPECT_EQ(caps.editor, Availability::UNKNOWN);
  EXPECT_EQ(caps.note_input, Availability::UNKNOWN);
  EXPECT_EQ(caps.state, Availability::UNKNOWN);
  EXPECT_EQ(adapter->audioInfo().output_channels, 0u);
  EXPECT_EQ(adapter->editorInfo().availability, Availability::UNKNOWN);
}

struct IdentityCase {
  const char* bundle;
  const char* uid;
  mosk::PluginIdentity identity;
  mosk::AudioInfo audio;
  mosk::Capabilities caps;
};

TEST(AuLoading, IdentityAudioSummaryAndCapabilitiesFollowTheEntryAndTheUnit) {
  constexpr auto S = Availability::SUPPORTED, U = Availability::UNSUPPORTED, K = Availability::UNKNOWN;
  const IdentityCase cases[] = {
      // Binary Info.plist, an editor view, class info.
      {"GainDelay", "", {"aufx:GnDl:Velt", "Gain Delay", "Velt", "1.2.3", "au", "effect"}, {1, 2, 1, 2}, {S, U, S}},
      // The second component of a bundle: a music effect, version bytes 0, 2, 10, 5.
      {"Pair", "aumf:PrB2:Velt", {"aumf:PrB2:Velt", "Pair B", "Velt", "2.10.5", "au", "effect"}, {1, 2, 1, 2}, {U, S, S}},
      // Only one usable item (the others are no dictionary or lack a factory); a type code with bytes
      // outside 32..126, a name without colon, no version.
      {"Odd", "", {"au??:PrA1:Velt", "Odd Name", "", "0.0.0", "au", "au??"}, {1, 2, 1, 2}, {U, K, S}},
      // An instrument with no input bus and no class info.
      {"Synth", "", {"aumu:Sine:Velt", "Sine Synth", "Velt", "1.0.0", "au", "instrument"}, {0, 0, 1, 2}, {U, S, U}},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.bundle);
    auto adapter = loaded(c.bundle, c.uid);
    const mosk::PluginIdentity id = adapter->identity();
    EXPECT_EQ(id.uid, c.identity.uid);
    EXPECT_EQ(id.name, c.identity.name);
    EXPECT_EQ(id.vendor, c.identity.vendor);
    EXPECT_EQ(id.version, c.identity.version);
    EXPECT_EQ(id.format, c.identity.format);
    EXPECT_EQ(id.category, c.identity.category);
    const mosk::AudioInfo audio = adapter->audioInfo();
    EXPECT_EQ(audio.input_buses, c.audio.input_buses);
    EXPECT_EQ(audio.input_channels, c.audio.input_channels);
    EXPECT_EQ(audio.output_buses, c.audio.output_buses);
    EXPECT_EQ(audio.output_channels, c.audio.output_channels);
    const mosk::Capabilities caps = adapter->capabilities();
    EXPECT_EQ(caps.editor, c.caps.editor);
    EXPECT_EQ(caps.note_input, c.caps.note_input);
    EXPECT_EQ(caps.state, c.caps.state);
    EXPECT_EQ(adapter->editorInfo().availability, c.caps.editor);
    EXPECT_EQ(adapter->isMultiPlugin(), std::string(c.bundle) == "Pair");
  }
}

TEST(AuLoading, LoadingTheSameBundleTwiceRegistersItsComponentOnce) {
  auto first = loaded("Synth");
  auto second = loaded("Synth");
  const AudioComponentDescription sine{kAudioUnitType_MusicDevice, 0x53696e65 /* 'Sine' */, 0, 0, 0};
  int found = 0;
  for (AudioComponent c = AudioComponentFindNext(nullptr, &sine); c; c = AudioComponentFindNext(c, &sine)) ++found;
  EXPECT_EQ(found, 1);
  EXPECT_EQ(second->identity().uid, "aumu:Sine:Velt");
}

TEST(AuEditor, EveryFaultOfTheViewDescriptorFailsWithItsOwnError) {
  struct Case {
    const char* bundle;
    const char* uid;
    ExitCode code;
    const char* message;
  };
  const Case cases[] = {
      {"Pair", "aufx:PrA1:Velt", ExitCode::CAPABILITY_UNSUPPORTED, "Plugin publishes no Cocoa UI."},
      {"BadViews", "aufx:BvSh:Velt", ExitCode::CAPABILITY_UNSUPPORTED, "Plugin publishes no Cocoa UI."},
      {"BadViews", "aufx:BvRd:Velt", ExitCode::PLUGIN_LOAD_FAILED, "Failed to read kAudioUnitProperty_CocoaUI."},
      {"BadViews", "aufx:BvEm:Velt", ExitCode::PLUGIN_LOAD_FAILED, "The Cocoa UI descriptor was incomplete."},
      // A view that could be made still needs a window to be made in.
      {"GainDelay", "", ExitCode::PLUGIN_LOAD_FAILED, "Cocoa UI view creation failed: there is no editor window."},
      {"Pair", "", ExitCode::PLUGIN_LOAD_FAILED, "No plugin instance is loaded."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bundle) + " " + c.uid);
    auto adapter = loaded(c.bundle, c.uid);
    const auto result = adapter->editor_attach(nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.code, c.code);
    EXPECT_EQ(result.error.message, c.message);
    EXPECT_EQ(result.width, 0u);
    if (c.code == ExitCode::CAPABILITY_UNSUPPORTED) {
      EXPECT_EQ(result.error.hint, "Check editor.availability in `mosk info <plugin>`.");
      EXPECT_EQ(result.error.scope, mosk::ErrorScope::CAPABILITY);
    }
    adapter->editor_detach();  // nothing attached: harmless, twice too
    adapter->editor_detach();
  }
  EXPECT_EQ(loaded("Pair", "aufx:PrA1:Velt")->editorInfo().availability, Availability::UNSUPPORTED);
}

TEST(AuEditor, TheViewFactoryTellsWhyItMadeNoView) {
  auto adapter = loaded("GainDelay");  // keeps the component's shared object loaded
  const std::string library = component("GainDelay") + "/Contents/MacOS/GainDelay";
  struct Case {
    std::string library, factory, detail;
  };
  const Case cases[] = {
      {library + "\xff", "VeltGainDelayView", "bundle path is not valid UTF-8: " + library + "\xff"},
      {library + ".missing", "VeltGainDelayView", "failed to load the Cocoa UI bundle: " + library + ".missing"},
      {library, "VeltGain\xff", "UI factory class name is not valid UTF-8: VeltGain\xff"},
      {library, "VeltNoSuchView", "UI factory class not found: VeltNoSuchView"},
      // The Gain Delay's factory makes no view without a display to make it on.
      {library, "VeltGainDelayView", "uiViewForAudioUnit:withSize: returned nil"},
  };
  for (const Case& c : cases) {
    std::string detail;
    EXPECT_EQ(mosk::gui::au_create_cocoa_view(nullptr, c.library, c.factory, nullptr, 0, 800, 600, detail), nullptr);
    EXPECT_EQ(detail, c.detail);
  }
  mosk::gui::release_view(nullptr);
}

}  // namespace
