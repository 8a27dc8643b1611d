// State and presets of Audio Units through the adapter: the class-info chunk, factory presets and
// .aupreset files in a home folder of the test's own.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <plist/plist.h>

#include "au_test_support.h"

namespace {

using namespace au_test;
namespace fs = std::filesystem;

std::string value_text(mosk::AuAdapter& adapter, const std::string& id) {
  auto table = adapter.parameters({});
  for (const auto& p : table->params)
    if (p.id == id) return p.value_text;
  return "?";
}

mosk::StateChunk chunk(const std::string& id, const std::string& bytes) {
  return {id, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

TEST(AuState, ACapturedStateRestoresOnAFreshInstanceAsBinaryOrAsXml) {
  auto first = loaded("GainDelay");
  ASSERT_FALSE(first->live_set_parameter("0", 84.0 / 108.0));  // -12 dB
  ASSERT_FALSE(first->live_set_parameter("2", 1.0));           // High
  auto state = first->capture_state();
  ASSERT_TRUE(state.has_value()) << state.error().message;
  ASSERT_EQ(state->chunks.size(), 1u);
  EXPECT_EQ(state->chunks[0].id, "au-class-info");
  EXPECT_EQ(std::string(state->chunks[0].data.begin(), state->chunks[0].data.begin() + 8), "bplist00");

  auto second = loaded("GainDelay");
  // Other chunks before the class info are passed over.
  mosk::OpaqueState mixed{{chunk("clap-state", "x"), state->chunks[0]}};
  ASSERT_FALSE(second->restore_state(mixed));
  EXPECT_EQ(value_text(*second, "0"), "-12 dB");
  EXPECT_EQ(value_text(*second, "2"), "High");

  plist_t info = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(state->chunks[0].data.data()),
                 static_cast<uint32_t>(state->chunks[0].data.size()), &info);
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(info, &xml, &length);
  plist_free(info);
  auto third = loaded("GainDelay");
  EXPECT_FALSE(third->restore_state({{chunk("au-class-info", std::string(xml, length))}}));
  plist_to_xml_free(xml);
  EXPECT_EQ(value_text(*third, "0"), "-12 dB");
}

TEST(AuState, StatesTheUnitCannotTakeFailWithTheirMessages) {
  auto gain = loaded("GainDelay");
  auto other = loaded("Pair", "aufx:PrA1:Velt");
  auto foreign = other->capture_state();
  ASSERT_TRUE(foreign.has_value());
  struct Case {
    mosk::OpaqueState state;
    std::string message;
  } cases[] = {
      {{{chunk("vst3-component", "x")}}, "State file has no Audio Unit class-info chunk."},
      {{}, "State file has no Audio Unit class-info chunk."},
      {{{chunk("au-class-info", "not a property list at all")}}, "Audio Unit state chunk is not a property list."},
      {{{chunk("au-class-info", "")}}, "Audio Unit state chunk is not a property list."},
      {*foreign, "Audio Unit rejected state data (OSStatus -10851)."},
  };
  for (const Case& c : cases) {
    auto error = gain->restore_state(c.state);
    ASSERT_TRUE(error.has_value()) << c.message;
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->code, mosk::ExitCode::PLUGIN_STATE_FAILED);
  }
  EXPECT_EQ(loaded("Synth")->capture_state().error().message, "Audio Unit state save failed (OSStatus -10879).");
  auto empty = loaded("Pair");
  EXPECT_EQ(empty->capture_state().error().message, "No Audio Unit is loaded.");
  EXPECT_EQ(empty->restore_state({})->message, "No Audio Unit is loaded.");
  EXPECT_EQ(empty->load_preset("factory:0")->message, "No Audio Unit is loaded.");
  EXPECT_TRUE(empty->presets().empty());
}

// A home folder with preset files for the Gain Delay (vendor Velt, product Gain Delay).
class AuPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("au-presets-" + std::to_string(::getpid()));
    const fs::path folder = home / "Library/Audio/Presets/Velt/Gain Delay";
    fs::create_directories(folder / "Bass");
    auto gain = loaded("GainDelay");
    gain->live_set_parameter("0", 93.0 / 108.0);  // -3 dB
    auto state = gain->capture_state();
    std::ofstream(folder / "Warm.aupreset", std::ios::binary)
        .write(reinterpret_cast<const char*>(state->chunks[0].data.data()), state->chunks[0].data.size());
    std::ofstream(folder / "Bass/Deep.aupreset") << "not a property list";
    std::ofstream(folder / "Notes.txt") << "ignored";
    const char* old = std::getenv("HOME");
    saved_home = old ? old : "";
    setenv("HOME", home.c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", saved_home.c_str(), 1);
    fs::remove_all(home);
  }
  fs::path home;
  std::string saved_home;
};

TEST_F(AuPresets, FactoryPresetsComeFirstInTheUnitsOrderThenThePresetFiles) {
  auto adapter = loaded("GainDelay");
  const auto presets = adapter->presets();
  const std::string folder = (home / "Library/Audio/Presets/Velt/Gain Delay").string();
  std::vector<std::tuple<std::string, std::string, std::string>> got;
  for (const auto& p : presets) got.emplace_back(p.id, p.name, p.folder);
  const decltype(got) expected = {{"factory:0", "Unity", ""},
                                  {"factory:1", "Quiet", ""},
                                  {"factory:-3", "Deep", ""},
                                  {"file:" + folder + "/Warm.aupreset", "Warm", ""},
                                  {"file:" + folder + "/Bass/Deep.aupreset", "Deep", "Bass"}};
  EXPECT_EQ(got, expected);
  // A component whose name has no vendor part lists no files.
  EXPECT_EQ(loaded("Odd")->presets().size(), 3u);
}

TEST_F(AuPresets, LoadingAPresetSetsTheUnitAndTellsItsParameterListeners) {
  auto adapter = loaded("GainDelay");
  auto notes = component_hook<int (*)()>("GainDelay", "velt_test_au_parameter_notes");
  auto last = component_hook<unsigned (*)()>("GainDelay", "velt_test_au_last_noted");
  ASSERT_TRUE(notes && last);
  const int before = notes();
  ASSERT_FALSE(adapter->load_preset("factory:-3"));
  EXPECT_EQ(value_text(*adapter, "0"), "-6 dB");
  EXPECT_EQ(value_text(*adapter, "1"), "480 frames");
  EXPECT_EQ(notes(), before + 1);
  EXPECT_EQ(last(), 0xFFFFFFFFu);
  ASSERT_FALSE(adapter->load_preset("factory:x"));  // reads as preset 0, Unity
  EXPECT_EQ(value_text(*adapter, "0"), "0 dB");

  const std::string folder = (home / "Library/Audio/Presets/Velt/Gain Delay").string();
  ASSERT_FALSE(adapter->load_preset("file:" + folder + "/Warm.aupreset"));
  EXPECT_EQ(value_text(*adapter, "0"), "-3 dB");

  struct Case {
    std::string id, message;
  } failures[] = {
      {"factory:7", "Audio Unit rejected the preset (OSStatus -10851)."},
      {"file:" + folder + "/Gone.aupreset", "Cannot read the preset file."},
      {"file:" + folder, "Cannot read the preset file."},  // a folder
      {"file:/dev/zero", "Cannot read the preset file."},   // a device: read without end before
      {"file:" + folder + "/Bass/Deep.aupreset", "Audio Unit state chunk is not a property list."},
      {"Warm", "Unknown preset."},
  };
  for (const Case& c : failures) EXPECT_EQ(adapter->load_preset(c.id)->message, c.message) << c.id;
  EXPECT_EQ(value_text(*adapter, "0"), "-3 dB");
}

}  // namespace
