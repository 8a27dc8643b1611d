// The presets a VST3 plug-in offers (program-list entries, then .vstpreset files) and loading them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "preset_file_builder.h"
#include "test_plugin.h"

namespace {

using velt_test::TestPlugin;

// A home folder of the test's own, with the plug-in's user preset folder in it.
class Vst3Presets : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    home_ = std::filesystem::path(::testing::TempDir()) / ("vst3-presets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) {
      ::setenv("HOME", saved_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    std::filesystem::remove_all(home_);
  }

  std::filesystem::path write_preset(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    const auto path = home_ / ".vst3" / "presets" / "Velt Test" / "Programs" / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path home_;
  std::optional<std::string> saved_home_;
};

std::vector<std::uint8_t> component_values(double a, double b, double c, double d) {
  const double values[4] = {a, b, c, d};
  std::vector<std::uint8_t> bytes(sizeof values);
  std::memcpy(bytes.data(), values, sizeof values);
  return bytes;
}

TEST_F(Vst3Presets, OffersTheProgramsOfAListWithASelectorThenThePresetFiles) {
  const auto warm = write_preset("Warm.vstpreset", velt_test::preset_file({}));
  const auto deep = write_preset("Bass/Deep.vstpreset", velt_test::preset_file({}));
  write_preset("notes.txt", {});
  TestPlugin plugin("programs");
  auto adapter = plugin.load();

  const std::vector<mosk::PresetEntry> presets = adapter->presets();
  ASSERT_EQ(presets.size(), 6u);
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(presets[i].id, "program:12:4:" + std::to_string(i));
    EXPECT_EQ(presets[i].name, names[i]);
    EXPECT_EQ(presets[i].folder, "");
  }
  EXPECT_EQ(presets[4].id, "file:" + warm.string());
  EXPECT_EQ(presets[4].name, "Warm");
  EXPECT_EQ(presets[5].id, "file:" + deep.string());
  EXPECT_EQ(presets[5].folder, "Bass");
  EXPECT_FALSE(adapter->discovers_presets());
}

TEST_F(Vst3Presets, DropsProgramListsThatOfferNoRealChoice) {
  TestPlugin plugin("programs");
  for (auto& name : plugin.probe().program_names) velt_test::copy_text(name, 16, "Default");
  EXPECT_TRUE(plugin.load()->presets().empty());

  TestPlugin single("programs");
  single.probe().programs_per_list = 1;
  single.probe().params[3].step_count = 0;
  EXPECT_TRUE(single.load()->presets().empty());
}

TEST_F(Vst3Presets, NamesTheFolderAfterTheListWhenThereAreSeveralLists) {
  TestPlugin plugin("programs");
  velt_test::VstProbe& p = plugin.probe();
  p.program_list_count = 2;
  p.unit_count = 2;
  p.params[p.param_count] = p.params[3];
  p.params[p.param_count].id = 13;
  p.params[p.param_count].unit_id = 2;
  p.param_count += 1;
  const std::vector<mosk::PresetEntry> presets = plugin.load()->presets();
  ASSERT_EQ(presets.size(), 8u);
  EXPECT_EQ(presets[0].folder, "List 0");
  EXPECT_EQ(presets[4].id, "program:13:4:0");
  EXPECT_EQ(presets[4].name, "Program 0");
  EXPECT_EQ(presets[4].folder, "List 1");
}

TEST_F(Vst3Presets, SelectsAProgramThroughItsSelectorAndQueuesItForTheProcessor) {
  TestPlugin plugin("programs");
  auto adapter = plugin.load();
  ASSERT_FALSE(adapter->load_preset("program:12:8:3").has_value());
  EXPECT_EQ(plugin.probe().last_set_param_id, 12u);
  EXPECT_DOUBLE_EQ(plugin.probe().last_set_param_value, 3.0 / 7.0);

  ASSERT_TRUE(adapter->capture_state().has_value());
  ASSERT_EQ(plugin.probe().last_change_count, 1);
  EXPECT_EQ(plugin.probe().last_changes[0].id, 12u);
  EXPECT_DOUBLE_EQ(plugin.probe().last_changes[0].last_value, 3.0 / 7.0);
}

TEST_F(Vst3Presets, RefusesPresetIdsItDoesNotKnow) {
  TestPlugin plugin("programs");
  auto adapter = plugin.load();
  for (const char* id : {"program:12:1:0", "program:12:8", "program:x:8:3", "bogus", ""}) {
    const auto error = adapter->load_preset(id);
    ASSERT_TRUE(error.has_value()) << id;
    EXPECT_EQ(error->message, "Unknown preset.") << id;
    EXPECT_EQ(error->code, mosk::ExitCode::PLUGIN_STATE_FAILED);
  }
  EXPECT_EQ(plugin.probe().set_param_normalized_calls, 0);

  TestPlugin without_controller("failing_controller");
  EXPECT_EQ(without_controller.load()->load_preset("program:12:8:3").value().message, "Unknown preset.");
}

TEST_F(Vst3Presets, LoadsAPresetFileThroughRestore) {
  TestPlugin plugin("programs");
  auto adapter = plugin.load();
  const auto path = write_preset("Bright.vstpreset", velt_test::preset_file({{"Comp", component_values(0.1, 0.5, 1.0, 0.0)},
                                                                             {"Cont", {'C', 'T', 'L', '1'}}}));
  ASSERT_FALSE(adapter->load_preset("file:" + path.string()).has_value());
  EXPECT_EQ(plugin.probe().component_set_state_calls, 1);
  EXPECT_EQ(plugin.probe().controller_set_state_calls, 1);
  EXPECT_EQ(adapter->parameters({}).value().params.at(0).value_normalized, "0.1");
}

TEST_F(Vst3Presets, ReportsUnreadableMalformedAndComponentlessPresetFiles) {
  TestPlugin plugin("programs");
  auto adapter = plugin.load();
  auto short_file = velt_test::preset_file({});
  short_file.resize(47);
  // A FIFO would block the reader until someone wrote to it, /dev/zero would fill memory.
  const std::filesystem::path fifo = home_ / "Blocking.vstpreset";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string id;
    std::string message;
  };
  const Case cases[] = {
      {"file:" + (home_ / "missing.vstpreset").string(), "Cannot read the preset file."},
      {"file:" + home_.string(), "Cannot read the preset file."},  // a folder
      {"file:" + fifo.string(), "Cannot read the preset file."},
      {"file:/dev/zero", "Cannot read the preset file."},
      {"file:" + write_preset("Short.vstpreset", short_file).string(), "The preset file is not a VST3 preset."},
      {"file:" + write_preset("Info.vstpreset", velt_test::preset_file({{"Info", {'x'}}})).string(),
       "State file has no VST3 component chunk."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adapter->load_preset(c.id).value().message, c.message) << c.id;
  }
}

}  // namespace
