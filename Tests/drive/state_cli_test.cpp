// velt-drive state save, render --state and presets, run as programs against the real engine; the
// saved state also goes back through the driver library by "restore-state" after "add-slot".
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "state_file.h"
#include "chain_session.h"
#include "run_program.h"
#include "scratch_dir_test.h"
#include "stereo_audio.h"
#include "unique_fd.h"

namespace velt::drive {
namespace {

using testing::ProgramResult;
namespace fs = std::filesystem;

const std::string kDrive = VELT_DRIVE_PROGRAM;
const std::string kTestPlugins = std::string(VELT_TEST_PLUGIN_DIR) + "/";
const std::string kComp = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/ZamCompX2.clap";
constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriod = 128;  // render's default
constexpr double kSeconds = 1.0;

class StateCli : public testing::ScratchDirTest {
 protected:
  ProgramResult drive(std::vector<std::string> args) const { return run_in_scratch(kDrive, std::move(args)); }

  // Renders the generated test signal through the compressor, optionally from a saved state.
  StereoAudio render_comp(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"render", "--plugin", kComp, "--seconds", std::to_string(kSeconds), "--out",
                                     path("out.wav")};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = drive(args);
    EXPECT_EQ(result.status, 0) << result.err;
    auto audio = read_audio_file(path("out.wav"));
    EXPECT_TRUE(audio) << (audio ? "" : audio.error());
    return audio ? *audio : StereoAudio{};
  }
};

// A fresh engine with the compressor in slot 1, prepared as render prepares it, then given the saved
// chunks by "restore-state".
struct RestoredEngine {
  EngineProcess engine;
  SharedBlock block;
};

std::expected<RestoredEngine, std::string> engine_restored_from(const Json& chunks) {
  auto engine = EngineProcess::start(default_engine_path());
  if (!engine) return std::unexpected(engine.error());
  if (!engine->wait_event("ready", Millis(10000))) return std::unexpected("no ready event");
  auto block = SharedBlock::create();
  if (!block) return std::unexpected(block.error());
  engine->send({{"cmd", "prepare"}, {"shm", block->name()}, {"rate", kRate}, {"maxBlock", kPeriod},
                {"periodFrames", kPeriod}, {"generation", 1}});
  if (!engine->wait_event("prepared", Millis(10000))) return std::unexpected("not prepared");
  engine->send({{"cmd", "add-slot"}, {"id", 1}, {"path", kComp}, {"uid", ""}, {"route", 0}, {"source", "test"}});
  if (!engine->wait_event("slot-added", Millis(30000))) return std::unexpected("slot not added");
  engine->send({{"cmd", "restore-state"}, {"id", 1}, {"state", chunks}});
  std::vector<Json> skipped;
  if (!engine->wait_event("state-restored", Millis(10000), &skipped))
    return std::unexpected("state not restored: " + Json(skipped).dump());
  return RestoredEngine{std::move(*engine), std::move(*block)};
}

StereoAudio render_through(SharedBlock& block, const StereoAudio& input) {
  StereoAudio output;
  output.rate = input.rate;
  output.resize(input.frames());
  for (std::size_t at = 0; at < input.frames(); at += kPeriod) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(kPeriod, input.frames() - at));
    std::memcpy(block.input(0, 0), &input.left[at], frames * sizeof(float));
    std::memcpy(block.input(0, 1), &input.right[at], frames * sizeof(float));
    if (!block.run_period(frames)) {
      ADD_FAILURE() << "period at frame " << at << " did not complete";
      return output;
    }
    std::memcpy(&output.left[at], block.output(0), frames * sizeof(float));
    std::memcpy(&output.right[at], block.output(1), frames * sizeof(float));
  }
  return output;
}

// The displayed value of the parameter named `name` in a params event.
std::string shown_value(const Json& params, const std::string& name) {
  for (const auto& p : params.value("parameters", Json::array()))
    if (p.value("name", "") == name) return p.value("value", "");
  return "(no " + name + ")";
}

TEST_F(StateCli, SavedStateComesBackByAddSlotAndByRestoreState) {
  auto saved = drive({"state", "save", kComp, "--out", path("comp.json"), "--set", "Threshold=-30", "--set",
                      "Ratio=20"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.out.find("ZamCompX2"), std::string::npos) << saved.out;
  auto saved_state = read_state_file(path("comp.json"));
  ASSERT_TRUE(saved_state) << saved_state.error();
  const Json* chunks = &saved_state->chunks;
  ASSERT_FALSE(chunks->empty());

  // By add-slot's "state": render --state.
  const StereoAudio by_add_slot = render_comp({"--state", "1:" + path("comp.json")});
  // The defaults (threshold 0 dB) leave the test signal alone; the saved state compresses it.
  const StereoAudio by_default = render_comp({});
  ASSERT_EQ(by_add_slot.frames(), by_default.frames());
  EXPECT_NE(by_add_slot.left, by_default.left);

  // By "restore-state" after "add-slot", through the driver library.
  auto restored = engine_restored_from(*chunks);
  ASSERT_TRUE(restored) << restored.error();
  const StereoAudio by_restore = render_through(restored->block, generated_test_signal(kRate, kSeconds));
  EXPECT_EQ(by_restore.left, by_add_slot.left);
  EXPECT_EQ(by_restore.right, by_add_slot.right);

  restored->engine.send({{"cmd", "list-params"}, {"id", 1}, {"req", 1}});
  auto params = restored->engine.wait_event("params", Millis(10000));
  ASSERT_TRUE(params);
  EXPECT_NE(shown_value(*params, "Threshold").find("-30"), std::string::npos) << params->dump();
  EXPECT_NE(shown_value(*params, "Ratio").find("20"), std::string::npos) << params->dump();

  // The restored plug-in gives the same state back.
  restored->engine.send({{"cmd", "get-state"}, {"id", 1}});
  auto state = restored->engine.wait_event("state", Millis(10000));
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)["chunks"], *chunks);

  restored->engine.send({{"cmd", "unprepare"}});
  EXPECT_TRUE(restored->engine.wait_event("unprepared", Millis(10000)));
  restored->engine.close_channel();
  EXPECT_EQ(restored->engine.wait_exit(Millis(10000)), 0);
}

// A plug-in the engine cannot process (mono in and out) needs no audio to be set, saved and listed.
TEST_F(StateCli, MonoPluginsAreSetAndSavedWithoutAudio) {
  struct Case {
    std::string plugin, param, text, shown;
  };
  const Case cases[] = {
      {kTestPlugins + "mono_effect.vst3", "Gain", "6", "6.00"},
      // A CLAP plug-in takes settings through its flush while it is not processing.
      {kTestPlugins + "mono_state_keeper.clap", "Level", "0.25", "0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string setting = c.param + "=" + c.text;
    auto listed = drive({"params", c.plugin, "--set", setting, "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const Json params = Json::parse(listed.out, nullptr, false);
    EXPECT_EQ(shown_value(params, c.param), c.shown) << listed.out;
    EXPECT_EQ(drive({"presets", "list", c.plugin}).status, 0);

    auto saved = drive({"state", "save", c.plugin, "--out", path("mono.json"), "--set", setting});
    ASSERT_EQ(saved.status, 0) << saved.err;
    auto state = read_state_file(path("mono.json"));
    ASSERT_TRUE(state) << state.error();
    // A fresh engine given the state shows the setting.
    auto engine = EngineProcess::start(default_engine_path());
    ASSERT_TRUE(engine) << engine.error();
    ASSERT_TRUE(engine->wait_event("ready", Millis(10000)));
    engine->send({{"cmd", "add-slot"}, {"id", 1}, {"path", c.plugin}, {"uid", ""}, {"route", 0}, {"source", "test"},
                  {"state", state->chunks}});
    ASSERT_TRUE(engine->wait_event("slot-added", Millis(30000)));
    engine->send({{"cmd", "list-params"}, {"id", 1}, {"req", 1}});
    auto restored = engine->wait_event("params", Millis(10000));
    ASSERT_TRUE(restored);
    EXPECT_EQ(shown_value(*restored, c.param), c.shown) << restored->dump();
    engine->close_channel();
    EXPECT_EQ(engine->wait_exit(Millis(10000)), 0);
  }

  // A plug-in that takes settings only with the audio it processes cannot take them: said, not saved.
  const std::string keeper = kTestPlugins + "mono_process_only.clap";
  for (const std::string command : {"params", "state"}) {
    std::vector<std::string> args = {command, keeper, "--set", "Level=0.25"};
    if (command == "state") args = {"state", "save", keeper, "--set", "Level=0.25", "--out", path("keeper.json")};
    auto refused = drive(args);
    EXPECT_EQ(refused.status, 1) << command;
    EXPECT_NE(refused.err.find("set Level: this plug-in takes settings only while it processes audio"), std::string::npos)
        << refused.err;
  }
  EXPECT_FALSE(fs::exists(path("keeper.json")));
  EXPECT_EQ(drive({"state", "save", keeper, "--out", path("keeper.json")}).status, 0);
}

TEST_F(StateCli, PresetsAreListedAndLoadedByTheIdsListShows) {
  const std::string provider = kTestPlugins + "preset_provider.clap";
  auto listed = drive({"presets", "list", provider});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // Ids hold line feeds; list writes them escaped and load takes them back the same way.
  const std::string bright = "clap:1\\n\\nbright";
  EXPECT_NE(listed.out.find(bright + "\tBright"), std::string::npos) << listed.out;

  auto loaded = drive({"presets", "load", provider, bright});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(Json::parse(loaded.out), Json({{"event", "preset-loaded"}, {"slot", 1}, {"preset", "clap:1\n\nbright"}}));

  auto none = drive({"presets", "list", kComp});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("(no presets)"), std::string::npos) << none.out;
}

TEST_F(StateCli, RefusesWrongUsageAndReportsFailures) {
  std::ofstream(path("not-state.json")) << R"({"id": "x", "b64": ""})";
  const std::string provider = kTestPlugins + "preset_provider.clap";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"state"}, 2, "the only action is save"},
      {{"state", "load", kComp}, 2, "the only action is save"},
      {{"state", "save"}, 2, "name one plug-in"},
      {{"state", "save", kComp}, 2, "--out is required"},
      {{"state", "save", kComp, "--out", path("s.json"), "--set", "Threshold"}, 2, "expected PARAM=TEXT"},
      {{"state", "save", kComp, "--out", path("s.json"), "--preset", "bad\\q"}, 2, "has a broken escape"},
      {{"presets"}, 2, "the actions are list and load"},
      {{"presets", "list"}, 2, "list takes one plug-in"},
      {{"presets", "load", kComp}, 2, "load takes one plug-in and a preset id"},
      {{"presets", "list", kComp, "--colour", "red"}, 2, "unknown option --colour"},
      {{"render", "--plugin", kComp, "--out", path("o.wav"), "--state", "2:" + path("s.json")}, 2, "--state takes N:FILE"},
      {{"render", "--plugin", kComp, "--out", path("o.wav"), "--state", "1:"}, 2, "--state takes N:FILE"},
      {{"render", "--plugin", kComp, "--out", path("o.wav"), "--state", path("s.json")}, 2, "--state takes N:FILE"},
      {{"render", "--plugin", kComp, "--out", path("o.wav"), "--state", "1:" + path("missing.json")}, 1,
       "cannot read " + path("missing.json")},
      {{"render", "--plugin", kComp, "--out", path("o.wav"), "--state", "1:" + path("not-state.json")}, 1,
       "does not hold a saved state"},
      {{"state", "save", kComp, "--out", path("s.json"), "--set", "No Such Control=1"}, 1, "set No Such Control: "},
      {{"state", "save", kComp, "--out", path("s.json"), "--preset", "nope"}, 1, "preset nope: Unknown preset."},
      {{"state", "save", kComp, "--out", path("no-dir/s.json")}, 1, "cannot write " + path("no-dir/s.json")},
      // The preset loads; the plug-in then has no state to save.
      {{"state", "save", provider, "--out", path("s.json"), "--preset", "clap:1\\n\\nbright"}, 1,
       "does not expose the CLAP state extension"},
      {{"presets", "load", kComp, "nope"}, 1, "preset nope: Unknown preset."},
  };
  for (const auto& c : cases) {
    auto result = drive(c.args);
    EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path("s.json"))) << c.message;
    EXPECT_FALSE(fs::exists(path("o.wav"))) << c.message;
  }
}

}  // namespace
}  // namespace velt::drive

namespace velt::drive {
namespace {

// A .vstpreset header (magic, version, class id, chunk-list offset) and an empty chunk list.
void write_vstpreset(const std::string& path, const std::string& class_id) {
  std::string bytes = "VST3";
  bytes += std::string("\x01\x00\x00\x00", 4) + class_id + std::string("\x30\x00\x00\x00\x00\x00\x00\x00", 8);
  bytes += std::string("List\x00\x00\x00\x00", 8);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(StateCli, StateFilesAreCheckedAgainstThePluginTheyAreFor) {
  ASSERT_EQ(drive({"state", "save", kComp, "--out", path("comp.json"), "--set", "Threshold=-30"}).status, 0);
  auto saved = read_state_file(path("comp.json"));
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_TRUE(saved->plugin);
  EXPECT_EQ(saved->plugin->format, "clap");
  EXPECT_EQ(saved->plugin->name, "ZamCompX2");

  // A bare chunk array, as files were written before they named their plug-in, still reads.
  std::ofstream(path("bare.json")) << saved->chunks.dump();
  const StereoAudio from_identity = render_comp({"--state", "1:" + path("comp.json")});
  const StereoAudio from_bare = render_comp({"--state", "1:" + path("bare.json")});
  EXPECT_EQ(from_bare.left, from_identity.left);

  const std::string text = testing::slurp(path("comp.json"));
  std::ofstream(path("truncated.json")) << text.substr(0, text.size() / 2);
  std::ofstream(path("empty.json")) << "[]";
  std::ofstream(path("bad-b64.json")) << R"([{"id": "clap-state", "b64": "AAA"}])";
  std::ofstream(path("spaced-b64.json")) << R"([{"id": "clap-state", "b64": "AA AA"}])";
  Json wrong_b64 = Json::parse(text);
  wrong_b64["chunks"][0]["b64"] = "@@@@";
  std::ofstream(path("wrong-b64.json")) << wrong_b64.dump();
  Json nameless = Json::parse(text);
  nameless["plugin"].erase("name");
  std::ofstream(path("nameless.json")) << nameless.dump();

  const std::string maxim = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/ZaMaximX2.clap";
  const std::string comp_vst3 = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/vst3/ZamCompX2.vst3";
  struct Case {
    std::string plugin;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {kComp, "truncated.json", "is not JSON"},
      {kComp, "empty.json", "does not hold a saved state"},
      {kComp, "bad-b64.json", "the chunk \"clap-state\" is not valid Base64"},
      {kComp, "spaced-b64.json", "is not valid Base64"},
      {kComp, "wrong-b64.json", "is not valid Base64"},
      {kComp, "nameless.json", "does not say which plug-in"},
      {maxim, "comp.json", "holds the state of ZamCompX2 (clap), not of ZaMaximX2 (clap)"},
      {comp_vst3, "comp.json", "holds the state of ZamCompX2 (clap), not of ZamCompX2 (vst3)"},
  };
  for (const auto& c : cases) {
    auto result = drive({"render", "--plugin", c.plugin, "--seconds", "0.1", "--out", path("o.wav"), "--state",
                         "1:" + path(c.file)});
    EXPECT_EQ(result.status, 1) << c.file << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path("o.wav"))) << c.file;
  }
}

TEST_F(StateCli, PresetFilesOfAnotherPluginAreRefused) {
  const std::string effect = kTestPlugins + "test_effect.vst3";
  const std::string uid = "7E570001000000000000000000000001";
  write_vstpreset(path("other.vstpreset"), "7E570001000000000000000000000099");
  write_vstpreset(path("own.vstpreset"), uid);
  std::ofstream(path("fake.vstpreset")) << "not a preset at all, but long enough for a header ......";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"presets", "load", effect + "#" + uid, "file:" + path("other.vstpreset")},
       "is a preset of the plug-in with class id 7E570001000000000000000000000099"},
      {{"presets", "load", kComp, "file:" + path("own.vstpreset")}, "is a VST3 preset; ZamCompX2 is not a VST3 plug-in"},
      {{"presets", "load", effect, "file:" + path("fake.vstpreset")}, "is not a VST3 preset"},
      {{"render", "--plugin", effect + "#" + uid, "--preset", "1:file:" + path("other.vstpreset"), "--out", path("o.wav")},
       "is a preset of the plug-in with class id"},
      {{"state", "save", effect + "#" + uid, "--preset", "file:" + path("other.vstpreset"), "--out", path("s.json")},
       "is a preset of the plug-in with class id"},
  };
  for (const auto& c : cases) {
    auto result = drive(c.args);
    EXPECT_EQ(result.status, 1) << c.message << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Its own preset passes the check and reaches the plug-in.
  auto own = drive({"presets", "load", effect + "#" + uid, "file:" + path("own.vstpreset")});
  EXPECT_EQ(own.err.find("is a preset of"), std::string::npos) << own.err;
}

TEST_F(StateCli, PresetListsEscapeNamesAndComeAsJson) {
  std::ofstream(path("odd.veltpreset")) << "Tab\there\x1b[31m red|odd|clap|velt.test.preset-host\n";
  const std::string provider = kTestPlugins + "preset_provider.clap";
  setenv("VELT_TEST_PRESET_DIR", dir_.c_str(), 1);
  auto listed = drive({"presets", "list", provider});
  auto as_json = drive({"presets", "list", provider, "--json"});
  unsetenv("VELT_TEST_PRESET_DIR");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Tab\\there\\u001b[31m red"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  const Json presets = Json::parse(as_json.out, nullptr, false);
  ASSERT_TRUE(presets.is_object()) << as_json.out;
  bool found = false;
  for (const auto& p : presets["presets"]) found = found || p.value("name", "") == "Tab\there\x1b[31m red";
  EXPECT_TRUE(found) << as_json.out;
  // Render loads a preset by the id the list shows.
  auto rendered = drive({"render", "--plugin", provider, "--preset", "1:clap:1\\n\\nbright", "--seconds", "0.1",
                         "--out", path("o.wav")});
  EXPECT_EQ(rendered.status, 0) << rendered.err;
  EXPECT_NE(rendered.out.find("preset:  1. clap:1\\n\\nbright"), std::string::npos) << rendered.out;
}

TEST_F(StateCli, ANewStateReplacesTheOldWholeAndStreamsAreWrittenDirectly) {
  // A reader of the old file reads it whole while the new state takes its place.
  std::ofstream(path("comp.json")) << "the old state";
  const UniqueFd reader(::open(path("comp.json").c_str(), O_RDONLY | O_CLOEXEC));
  const ProgramResult saved = drive({"state", "save", kComp, "--out", path("comp.json")});
  ASSERT_EQ(saved.status, 0) << saved.err;
  char old[64] = {};
  EXPECT_EQ(std::string(old, static_cast<std::size_t>(std::max<ssize_t>(::read(reader.get(), old, sizeof old), 0))),
            "the old state");
  EXPECT_TRUE(read_state_file(path("comp.json")));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"comp.json", "stderr.txt", "stdout.txt"}));

  // Standard output takes the state and the report goes to standard error; a link to /dev/null stays.
  const ProgramResult to_stdout = drive({"state", "save", kComp, "--out", "-"});
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_TRUE(Json::parse(to_stdout.out, nullptr, false).contains("chunks")) << to_stdout.out;
  EXPECT_NE(to_stdout.err.find("saved:"), std::string::npos) << to_stdout.err;
  fs::create_symlink("/dev/null", dir_ / "discard");
  const ProgramResult discarded = drive({"state", "save", kComp, "--out", path("discard")});
  EXPECT_EQ(discarded.status, 0) << discarded.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "discard"));
}

}  // namespace
}  // namespace velt::drive
