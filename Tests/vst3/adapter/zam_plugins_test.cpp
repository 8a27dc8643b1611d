// The real zam VST3 plug-ins (Debian's zam-plugins, unpacked under VELT_TRIXIE_ROOT), loaded in process:
// identity and layout of each, and the state each saves taken back untouched; for the stereo ones the
// parameter table, the plug-in's own text <-> value round trip, and a state round trip of moved values
// into a fresh adapter.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vst3/vst3_adapter.h"

namespace {

const std::filesystem::path kZamFolder(VELT_ZAM_VST3_DIR);

// Every zam bundle with its audio buses (input buses/channels, output buses/channels). The X2 plug-ins,
// ZamHeadX2 and ZamVerb are stereo; the rest are mono on their main buses, which the engine refuses.
// The compressors and gates add a one-channel side-chain input bus.
struct ZamBuses {
  std::string bundle;
  mosk::AudioInfo buses;
  bool stereo;
};

const ZamBuses kZamBuses[] = {
    {"ZaMaximX2", {1, 2, 1, 2}, true},     {"ZaMultiComp", {1, 1, 1, 1}, false},
    {"ZaMultiCompX2", {1, 2, 1, 2}, true}, {"ZamAutoSat", {1, 1, 1, 1}, false},
    {"ZamComp", {2, 2, 1, 1}, false},      {"ZamCompX2", {2, 3, 1, 2}, true},
    {"ZamDelay", {1, 1, 1, 1}, false},     {"ZamDynamicEQ", {2, 2, 1, 1}, false},
    {"ZamEQ2", {1, 1, 1, 1}, false},       {"ZamGEQ31", {1, 1, 1, 1}, false},
    {"ZamGate", {2, 2, 1, 1}, false},      {"ZamGateX2", {2, 3, 1, 2}, true},
    {"ZamGrains", {1, 1, 1, 1}, false},    {"ZamHeadX2", {1, 2, 1, 2}, true},
    {"ZamPhono", {1, 1, 1, 1}, false},     {"ZamTube", {1, 1, 1, 1}, false},
    {"ZamVerb", {1, 2, 1, 2}, true},
};

std::vector<std::string> stereo_bundles() {
  std::vector<std::string> names;
  for (const ZamBuses& z : kZamBuses) {
    if (z.stereo) names.push_back(z.bundle);
  }
  return names;
}

std::vector<std::string> installed_bundles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kZamFolder)) {
    if (entry.path().extension() == ".vst3") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ZamVerb and ZamHeadX2 allocate process-wide buffers when their module loads and never free them, not
// even in ModuleExit. The test keeps every zam module resident with a handle of its own, so that those
// buffers stay reachable and the leak checker of sanitizer builds does not count the plug-ins' own leak
// against the adapter (which does call ModuleExit and close the module).
void keep_module_resident(const std::string& name) {
  static std::vector<void*> handles;
  const std::string so = (kZamFolder / (name + ".vst3") / "Contents" / "x86_64-linux" / (name + ".so")).string();
  if (void* handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL)) handles.push_back(handle);
}

std::unique_ptr<mosk::Vst3Adapter> load_zam(const std::string& name) {
  keep_module_resident(name);
  auto adapter = std::make_unique<mosk::Vst3Adapter>();
  const mosk::LoadStatus status = adapter->load((kZamFolder / (name + ".vst3")).string(), "");
  EXPECT_TRUE(status.ok) << name << ": " << status.error.message;
  return status.ok ? std::move(adapter) : nullptr;
}

// The adjustable parameters: not read-only, with more than two values.
std::vector<mosk::ParamInfo> adjustable(const mosk::ParameterTable& table) {
  std::vector<mosk::ParamInfo> params;
  for (const mosk::ParamInfo& p : table.params) {
    if (!p.read_only && p.automatable && (!p.stepped || p.value_points.size() > 2)) params.push_back(p);
  }
  return params;
}

TEST(ZamVst3Plugins, TheTableNamesEveryInstalledBundle) {
  std::vector<std::string> listed;
  for (const ZamBuses& z : kZamBuses) listed.push_back(z.bundle);
  EXPECT_EQ(installed_bundles(), listed);
}

class ZamVst3Plugin : public ::testing::TestWithParam<ZamBuses> {};

void PrintTo(const ZamBuses& z, std::ostream* os) { *os << z.bundle; }

TEST_P(ZamVst3Plugin, LoadsWithItsIdentityAndReportsItsBuses) {
  const ZamBuses& z = GetParam();
  auto adapter = load_zam(z.bundle);
  ASSERT_TRUE(adapter);
  const mosk::PluginIdentity id = adapter->identity();
  EXPECT_EQ(id.uid.size(), 32u);
  EXPECT_FALSE(id.name.empty());
  EXPECT_FALSE(id.vendor.empty());
  EXPECT_EQ(id.format, "vst3");
  EXPECT_FALSE(adapter->isMultiPlugin());
  EXPECT_EQ(adapter->capabilities().state, mosk::Availability::SUPPORTED);

  const mosk::AudioInfo info = adapter->audioInfo();
  EXPECT_EQ(info.input_buses, z.buses.input_buses);
  EXPECT_EQ(info.input_channels, z.buses.input_channels);
  EXPECT_EQ(info.output_buses, z.buses.output_buses);
  EXPECT_EQ(info.output_channels, z.buses.output_channels);

  // Loading by its uid in lower case selects the same class.
  std::string lower = id.uid;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  keep_module_resident(z.bundle);
  mosk::Vst3Adapter again;
  ASSERT_TRUE(again.load((kZamFolder / (z.bundle + ".vst3")).string(), lower).ok);
  EXPECT_EQ(again.identity().uid, id.uid);
}

// Whatever a plug-in saves, untouched and at its smallest (ZamAutoSat has no parameters and saves one
// byte), it takes back: in a fresh adapter, and in the adapter that saved it.
TEST_P(ZamVst3Plugin, TakesBackTheStateItSaved) {
  const ZamBuses& z = GetParam();
  auto adapter = load_zam(z.bundle);
  ASSERT_TRUE(adapter);
  const auto state = adapter->capture_state();
  ASSERT_TRUE(state.has_value()) << state.error().message;
  auto fresh = load_zam(z.bundle);
  ASSERT_TRUE(fresh);
  const auto fresh_error = fresh->restore_state(*state);
  EXPECT_FALSE(fresh_error.has_value()) << fresh_error->message;
  const auto same_error = adapter->restore_state(*state);
  EXPECT_FALSE(same_error.has_value()) << same_error->message;
}

INSTANTIATE_TEST_SUITE_P(Every, ZamVst3Plugin, ::testing::ValuesIn(kZamBuses),
                         [](const auto& info) { return info.param.bundle; });

class ZamVst3StereoPlugin : public ::testing::TestWithParam<std::string> {};

TEST_P(ZamVst3StereoPlugin, ListsItsParametersWithValuesAndTexts) {
  auto adapter = load_zam(GetParam());
  ASSERT_TRUE(adapter);
  const mosk::ParameterTable table = adapter->parameters({}).value();
  EXPECT_GT(table.total, 0u);
  EXPECT_EQ(table.params.size(), table.total - table.hidden);
  for (const mosk::ParamInfo& p : table.params) {
    EXPECT_FALSE(p.name.empty()) << p.id;
    EXPECT_TRUE(p.has_value);
    EXPECT_FALSE(p.value_text.empty()) << p.name;
    EXPECT_FALSE(p.value_points.empty()) << p.name;
    for (const mosk::ValuePoint& point : p.value_points) EXPECT_FALSE(point.text.empty()) << p.name;
  }
  EXPECT_FALSE(adjustable(table).empty());
}

TEST_P(ZamVst3StereoPlugin, ReadsBackItsOwnDisplayText) {
  auto adapter = load_zam(GetParam());
  ASSERT_TRUE(adapter);
  for (const mosk::ParamInfo& p : adjustable(adapter->parameters({}).value())) {
    const std::string text = adapter->text_from_normalized(p.id, 0.75).value();
    const auto normalized = adapter->normalized_from_text(p.id, text);
    ASSERT_TRUE(normalized.has_value()) << p.name << " '" << text << "': " << normalized.error().message;
    EXPECT_GE(*normalized, 0.0);
    EXPECT_LE(*normalized, 1.0);
    EXPECT_EQ(adapter->text_from_normalized(p.id, *normalized).value(), text) << p.name;
  }
}

TEST_P(ZamVst3StereoPlugin, RestoresItsCapturedStateIntoAFreshAdapter) {
  auto adapter = load_zam(GetParam());
  ASSERT_TRUE(adapter);
  const std::vector<mosk::ParamInfo> params = adjustable(adapter->parameters({}).value());
  ASSERT_FALSE(params.empty());
  // Move every adjustable parameter away from its default, as the engine does while it plays: the
  // edits reach the processor in the next live block.
  ASSERT_TRUE(adapter->live_prepare(48000, 256).ok);
  for (const mosk::ParamInfo& p : params) {
    const double target = std::stod(p.default_normalized) > 0.5 ? 0.2 : 0.8;
    ASSERT_FALSE(adapter->live_set_parameter(p.id, target).has_value());
  }
  std::vector<float> silence(256, 0.0f);
  std::vector<float> left(256), right(256);
  const float* inputs[2] = {silence.data(), silence.data()};
  float* outputs[2] = {left.data(), right.data()};
  ASSERT_TRUE(adapter->live_process(inputs, outputs, 256, nullptr, 0));
  const auto state = adapter->capture_state();
  adapter->live_stop();
  ASSERT_TRUE(state.has_value()) << state.error().message;
  const mosk::ParameterTable moved = adapter->parameters({}).value();

  auto fresh = load_zam(GetParam());
  ASSERT_TRUE(fresh);
  const mosk::ParameterTable defaults = fresh->parameters({}).value();
  const auto restored_error = fresh->restore_state(*state);
  ASSERT_FALSE(restored_error.has_value()) << restored_error->message;
  const mosk::ParameterTable restored = fresh->parameters({}).value();

  ASSERT_EQ(restored.params.size(), moved.params.size());
  int differs_from_default = 0;
  for (std::size_t i = 0; i < moved.params.size(); ++i) {
    EXPECT_EQ(restored.params[i].value_text, moved.params[i].value_text) << moved.params[i].name;
    EXPECT_NEAR(std::stod(restored.params[i].value_normalized), std::stod(moved.params[i].value_normalized), 1e-5)
        << moved.params[i].name;
    if (restored.params[i].value_text != defaults.params[i].value_text) ++differs_from_default;
  }
  EXPECT_GT(differs_from_default, 0) << "the restored values are not simply the defaults";
}

// zam's plug-ins take a value through the edit controller at once: without audio, the listing moves.
TEST_P(ZamVst3StereoPlugin, ListsAValueSetWithoutAudio) {
  auto adapter = load_zam(GetParam());
  ASSERT_TRUE(adapter);
  for (const mosk::ParamInfo& p : adjustable(adapter->parameters({}).value())) {
    const double target = std::stod(p.default_normalized) > 0.5 ? 0.2 : 0.8;
    ASSERT_FALSE(adapter->live_set_parameter(p.id, target).has_value());
    const mosk::ParameterTable table = adapter->parameters({}).value();
    for (const mosk::ParamInfo& listed : table.params) {
      if (listed.id == p.id) EXPECT_NE(listed.value_normalized, p.value_normalized) << p.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stereo, ZamVst3StereoPlugin, ::testing::ValuesIn(stereo_bundles()),
                         [](const auto& info) { return info.param; });

}  // namespace
