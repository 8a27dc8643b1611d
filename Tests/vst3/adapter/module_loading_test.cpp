// Loading VST3 modules: class selection, the two controller forms, entry points, failures and the
// read-only summaries, with the test plug-ins of Tests/plugins/vst3.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "adapter.h"
#include "test_plugin.h"
#include "vst3/vst3_impl.h"

namespace {

using mosk::Availability;
using mosk::ExitCode;
using velt_test::TestPlugin;

constexpr const char* kSynthUid = "AB0102030405060708090A0B0C0D0E0F";   // three_classes, class 0
constexpr const char* kSpatialUid = "7E570003000000000000000000000003";  // three_classes, class 2

TEST(Vst3ModuleLoading, ListsOnlyTheAudioEffectClassesInFactoryOrderWithoutInstantiating) {
  TestPlugin plugin("three_classes");
  auto adapter = plugin.load();

  EXPECT_TRUE(adapter->isMultiPlugin());
  const auto refs = adapter->enumerate();
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].uid, kSynthUid);
  EXPECT_EQ(refs[0].name, "Synth Effect");
  EXPECT_EQ(refs[0].vendor, "Class Vendor");
  EXPECT_EQ(refs[1].uid, kSpatialUid);
  EXPECT_EQ(refs[1].vendor, "Velt Test") << "an empty class vendor falls back to the factory's";
  EXPECT_EQ(adapter->identity().uid, "");
  EXPECT_EQ(plugin.probe().component_initialize_calls, 0);

  const mosk::Capabilities caps = adapter->capabilities();
  EXPECT_EQ(caps.editor, Availability::UNSUPPORTED);
  EXPECT_EQ(caps.note_input, Availability::UNKNOWN);
  EXPECT_EQ(caps.state, Availability::UNKNOWN);
}

TEST(Vst3ModuleLoading, ReadsTheRichestClassInfoTheFactoryGives) {
  using velt_test::kClassInfo2;
  using velt_test::kPlainClassInfo;
  using velt_test::kUnicodeClassInfo;
  struct Case {
    std::int32_t forms;
    std::string name;
    std::string version;
    std::string subcategories;
  };
  const Case cases[] = {
      {kUnicodeClassInfo, "Test Effect \u2013 wide", "3.0.0", "Fx|Delay"},
      {kPlainClassInfo | kClassInfo2 | kUnicodeClassInfo, "Test Effect \u2013 wide", "3.0.0", "Fx|Delay"},
      {kClassInfo2, "Test Effect", "1.2.3", "Fx|Delay"},
      {kPlainClassInfo, "Test Effect", "", ""},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("test_effect");
    plugin.probe().class_info_forms = c.forms;
    auto adapter = plugin.load();
    const mosk::PluginIdentity id = adapter->identity();
    EXPECT_EQ(id.uid, "7E570001000000000000000000000001") << c.forms;
    EXPECT_EQ(id.name, c.name) << c.forms;
    EXPECT_EQ(id.vendor, "Velt Test") << "an empty class vendor falls back to the factory's";
    EXPECT_EQ(id.version, c.version) << c.forms;
    EXPECT_EQ(adapter->impl().selectedClass()->subcategories, c.subcategories) << c.forms;
  }
}

TEST(Vst3ModuleLoading, SelectsAClassByItsUidInAnyLetterCase) {
  struct Case {
    std::string uid;
    std::string name;
    std::string category;
  };
  const Case cases[] = {
      {kSynthUid, "Synth Effect", "instrument"},
      {"ab0102030405060708090a0b0c0d0e0f", "Synth Effect", "instrument"},
      {"7e570003000000000000000000000003", "Spatial Effect", "unknown"},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("three_classes");
    auto adapter = plugin.load(c.uid);
    const mosk::PluginIdentity id = adapter->identity();
    EXPECT_TRUE(mosk::vst3host::hex_equal_ci(id.uid, c.uid)) << c.uid;
    EXPECT_EQ(id.name, c.name);
    EXPECT_EQ(id.format, "vst3");
    EXPECT_EQ(id.version, "1.2.3");
    EXPECT_EQ(id.category, c.category) << c.uid;
  }
}

TEST(Vst3ModuleLoading, RefusesAUidThatIsOnlyAPrefixOrUnknownAndReleasesTheModule) {
  const std::string uids[] = {std::string(kSynthUid).substr(0, 31), std::string(kSynthUid) + "0", "nope"};
  for (const std::string& uid : uids) {
    TestPlugin plugin("three_classes");
    mosk::Vst3Adapter adapter;
    const mosk::LoadStatus status = adapter.load(plugin.bundle(), uid);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.error.code, ExitCode::PLUGIN_LOAD_FAILED);
    EXPECT_EQ(status.error.message, "No plugin with uid '" + uid + "' in this bundle.");
    EXPECT_EQ(plugin.probe().module_exit_calls, 1) << "the failed load has already unloaded";
    EXPECT_TRUE(adapter.enumerate().empty());
  }
}

TEST(Vst3ModuleLoading, ConnectsASeparateControllerHandsItTheComponentStateAndTerminatesBothOnce) {
  TestPlugin plugin("test_effect");
  {
    auto adapter = plugin.load();
    const velt_test::VstProbe& p = plugin.probe();
    EXPECT_EQ(p.module_entry_calls, 1);
    EXPECT_EQ(p.component_initialize_calls, 1);
    EXPECT_EQ(p.controller_initialize_calls, 1);
    EXPECT_EQ(p.connect_calls, 2);
    EXPECT_EQ(p.set_component_state_calls, 1);
    EXPECT_FALSE(adapter->isMultiPlugin());
    EXPECT_EQ(adapter->identity().category, "effect");
    EXPECT_EQ(adapter->enumerate().at(0).category, "delay") << "enumerate reads the tags of Fx|Delay";
  }
  const velt_test::VstProbe& p = plugin.probe();
  EXPECT_EQ(p.disconnect_calls, 2);
  EXPECT_EQ(p.controller_terminate_calls, 1);
  EXPECT_EQ(p.component_terminate_calls, 1);
  EXPECT_EQ(p.controller_released, 1);
  EXPECT_EQ(p.module_exit_calls, 1);
}

TEST(Vst3ModuleLoading, UnloadsInOrderDisconnectTerminateReleaseThenModuleExit) {
  TestPlugin plugin("test_effect");
  plugin.load().reset();
  const velt_test::VstProbe& p = plugin.probe();
  EXPECT_GT(p.step_disconnect, 0);
  EXPECT_LT(p.step_disconnect, p.step_controller_terminate);
  EXPECT_LT(p.step_controller_terminate, p.step_component_terminate);
  EXPECT_LT(p.step_component_terminate, p.step_controller_released);
  EXPECT_LT(p.step_controller_released, p.step_component_released);
  EXPECT_LT(p.step_component_released, p.step_module_exit);
}

TEST(Vst3ModuleLoading, TwoPluginsOfOneModuleEnterItOnceAndTheLastOneLeavesIt) {
  TestPlugin plugin("test_effect");
  const velt_test::VstProbe& p = plugin.probe();
  auto first = plugin.load();
  auto second = plugin.load();
  EXPECT_EQ(p.module_entry_calls, 1);
  EXPECT_EQ(p.component_initialize_calls, 2);

  first.reset();
  EXPECT_EQ(p.module_exit_calls, 0) << "the other plug-in still uses the module";
  EXPECT_EQ(p.component_terminate_calls, 1);
  EXPECT_EQ(second->parameters({}).value().total, 3u);
  ASSERT_TRUE(second->live_prepare(48000, 64).ok);
  std::vector<float> in(64, 0.5f);
  std::vector<float> out_left(64);
  std::vector<float> out_right(64);
  const float* inputs[] = {in.data(), in.data()};
  float* outputs[] = {out_left.data(), out_right.data()};
  EXPECT_TRUE(second->live_process(inputs, outputs, 64, nullptr, 0));
  second->live_stop();

  second.reset();
  EXPECT_EQ(p.module_entry_calls, 1);
  EXPECT_EQ(p.module_exit_calls, 1);
}

TEST(Vst3ModuleLoading, UsesTheComponentAsControllerWhenItIsASingleObject) {
  TestPlugin plugin("single_object");
  {
    auto adapter = plugin.load();
    EXPECT_EQ(adapter->parameters({}).value().total, 3u) << "the component answers as controller";
    EXPECT_EQ(plugin.probe().connect_calls, 0);
    EXPECT_EQ(plugin.probe().set_component_state_calls, 0);
    EXPECT_EQ(plugin.probe().component_initialize_calls, 1);
  }
  EXPECT_EQ(plugin.probe().component_terminate_calls, 1);
  EXPECT_EQ(plugin.probe().controller_terminate_calls, 0);
  EXPECT_EQ(plugin.probe().module_exit_calls, 1);
}

TEST(Vst3ModuleLoading, ReleasesAControllerWhoseInitializeFailsAndRunsWithoutOne) {
  TestPlugin plugin("failing_controller");
  {
    auto adapter = plugin.load();
    EXPECT_EQ(plugin.probe().controller_initialize_calls, 1);
    EXPECT_EQ(plugin.probe().controller_released, 1);
    EXPECT_EQ(plugin.probe().connect_calls, 0);
    const mosk::ParameterTable table = adapter->parameters({}).value();
    EXPECT_EQ(table.total, 0u);
    EXPECT_EQ(adapter->text_from_normalized("0", 0.5).error().message, "No VST3 controller.");
    EXPECT_EQ(adapter->editorInfo().availability, Availability::UNSUPPORTED);
  }
  EXPECT_EQ(plugin.probe().controller_terminate_calls, 0);
  EXPECT_EQ(plugin.probe().component_terminate_calls, 1);
}

TEST(Vst3ModuleLoading, DoesNotHandOverAComponentStateOfZeroBytes) {
  TestPlugin plugin("test_effect");
  plugin.probe().component_state_bytes = 0;
  auto adapter = plugin.load();
  EXPECT_EQ(plugin.probe().set_component_state_calls, 0);
  EXPECT_EQ(plugin.probe().connect_calls, 2);
}

TEST(Vst3ModuleLoading, FailsWithoutCallingModuleExitWhenModuleEntryReturnsFalse) {
  TestPlugin plugin("entry_false");
  mosk::Vst3Adapter adapter;
  const mosk::LoadStatus status = adapter.load(plugin.bundle(), "");
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.error.code, ExitCode::PLUGIN_LOAD_FAILED);
  EXPECT_EQ(status.error.message, "ModuleEntry() returned false.");
  EXPECT_EQ(plugin.probe().module_entry_calls, 1);
  EXPECT_EQ(plugin.probe().module_exit_calls, 0);
}

TEST(Vst3ModuleLoading, FailsAndUnloadsWhenNoComponentCanBeMadeOrInitialised) {
  struct Case {
    const char* plugin;
    void (*shape)(velt_test::VstProbe&);
    std::string message;
  };
  const Case cases[] = {
      {"no_effect", [](velt_test::VstProbe&) {}, "The factory advertises no audio-effect class."},
      {"test_effect", [](velt_test::VstProbe& p) { p.component_creation_fails = true; },
       "createInstance() failed for the component class."},
      {"test_effect", [](velt_test::VstProbe& p) { p.component_initialize_fails = true; },
       "IComponent::initialize() failed."},
  };
  for (const Case& c : cases) {
    TestPlugin plugin(c.plugin);
    c.shape(plugin.probe());
    mosk::Vst3Adapter adapter;
    const mosk::LoadStatus status = adapter.load(plugin.bundle(), "");
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.error.code, ExitCode::PLUGIN_LOAD_FAILED);
    EXPECT_EQ(status.error.message, c.message);
    EXPECT_EQ(plugin.probe().module_exit_calls, 1) << c.message;
    EXPECT_EQ(adapter.identity().uid, "");
  }
}

TEST(Vst3ModuleLoading, LoadsAndUnloadsAModuleWithoutModuleExit) {
  TestPlugin plugin("no_exit");
  {
    auto adapter = plugin.load();
    EXPECT_EQ(adapter->identity().name, "no_exit");
  }
  EXPECT_EQ(plugin.probe().component_terminate_calls, 1);
}

class Vst3BundleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("vst3-bundles-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Vst3BundleFiles, AcceptsAPlainSharedObjectNamedLikeABundle) {
  TestPlugin plugin("test_effect");
  const auto plain = dir_ / "Plain.vst3";
  std::filesystem::copy_file(plugin.bundle() + "/Contents/x86_64-linux/test_effect.so", plain);
  mosk::Vst3Adapter adapter;
  const mosk::LoadStatus status = adapter.load(plain.string(), "");
  ASSERT_TRUE(status.ok) << status.error.message;
  EXPECT_EQ(adapter.identity().name, "Test Effect");
}

TEST_F(Vst3BundleFiles, ReportsEachKindOfUnloadablePath) {
  std::filesystem::create_directories(dir_ / "Empty.vst3" / "Contents");
  std::ofstream(dir_ / "Text.vst3") << "not a module";
  const std::string library = velt_test::vst3_test_bundle("not_a_plugin");  // loadable, no entry points
  struct Case {
    std::string path;
    ExitCode code;
    std::string message;  // the whole message, or how it starts when `reason` is given
    std::string reason;   // the loader's words that follow: what the person must mend
  };
  const std::string missing = (dir_ / "Missing.vst3").string();
  const std::string empty = (dir_ / "Empty.vst3").string();
  const std::string text = (dir_ / "Text.vst3").string();
  const Case cases[] = {
      {missing, ExitCode::PLUGIN_NOT_FOUND, "Plugin path does not exist: " + missing, ""},
      {empty, ExitCode::PLUGIN_LOAD_FAILED, "Path is not a loadable Linux bundle: " + empty, ""},
      {text, ExitCode::PLUGIN_LOAD_FAILED, "Failed to load the bundle executable: ", text},
      {velt_test::vst3_test_bundle("needs_absent_library"), ExitCode::PLUGIN_LOAD_FAILED,
       "Failed to load the bundle executable: ", "libvelt_vst3_test_absent.so"},
      {library, ExitCode::PLUGIN_LOAD_FAILED,
       "Bundle does not export the VST3 entry points (ModuleEntry / GetPluginFactory).", ""},
  };
  for (const Case& c : cases) {
    mosk::Vst3Adapter adapter;
    const mosk::LoadStatus status = adapter.load(c.path, "");
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.error.code, c.code) << c.path;
    if (c.reason.empty()) {
      EXPECT_EQ(status.error.message, c.message);
    } else {
      EXPECT_TRUE(status.error.message.starts_with(c.message)) << status.error.message;
      EXPECT_NE(status.error.message.find(c.reason), std::string::npos) << status.error.message;
    }
  }
}

TEST(Vst3ModuleLoading, CountsAudioBusesAndTheirChannels) {
  struct Case {
    const char* plugin;
    mosk::AudioInfo expected;
  };
  const Case cases[] = {
      {"test_effect", {1, 2, 1, 2}},
      {"side_chain", {2, 4, 1, 2}},
      {"two_outputs", {1, 2, 2, 4}},
  };
  for (const Case& c : cases) {
    TestPlugin plugin(c.plugin);
    auto adapter = plugin.load();
    const mosk::AudioInfo info = adapter->audioInfo();
    EXPECT_EQ(info.input_buses, c.expected.input_buses) << c.plugin;
    EXPECT_EQ(info.input_channels, c.expected.input_channels) << c.plugin;
    EXPECT_EQ(info.output_buses, c.expected.output_buses) << c.plugin;
    EXPECT_EQ(info.output_channels, c.expected.output_channels) << c.plugin;
  }
}

TEST(Vst3ModuleLoading, SummarisesEditorAndCapabilitiesOfAnInstantiatedPlugin) {
  TestPlugin plugin("test_effect");
  auto adapter = plugin.load();
  const mosk::EditorInfo editor = adapter->editorInfo();
  EXPECT_EQ(editor.availability, Availability::UNSUPPORTED);
  EXPECT_EQ(editor.width, 0u);
  EXPECT_EQ(editor.height, 0u);
  const mosk::Capabilities caps = adapter->capabilities();
  EXPECT_EQ(caps.editor, Availability::UNSUPPORTED);
  EXPECT_EQ(caps.note_input, Availability::UNSUPPORTED);
  EXPECT_EQ(caps.state, Availability::SUPPORTED);

  TestPlugin with_notes("test_effect");
  with_notes.probe().event_inputs = 1;
  EXPECT_EQ(with_notes.load()->capabilities().note_input, Availability::SUPPORTED);
}

TEST(Vst3ModuleLoading, MakeAdapterGivesAVst3AdapterForVst3Paths) {
  auto adapter = mosk::make_adapter("/x/Thing.VST3//");
  ASSERT_TRUE(adapter.has_value());
  EXPECT_NE(dynamic_cast<mosk::Vst3Adapter*>(adapter->get()), nullptr);
}

}  // namespace
