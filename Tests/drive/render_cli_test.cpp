// velt-drive render, run as a program against the real engine: test plug-ins built in the tree for the
// exact paths (unchanged signal, failures), real zam CLAP plug-ins for sound that is really processed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "chain_session.h"
#include "run_program.h"
#include "scratch_dir_test.h"
#include "stereo_audio.h"

namespace velt::drive {
namespace {

using testing::ProgramResult;
namespace fs = std::filesystem;

const std::string kDrive = VELT_DRIVE_PROGRAM;
const std::string kTestPlugins = std::string(VELT_TEST_PLUGIN_DIR) + "/";
const std::string kZam = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/";

class RenderCli : public testing::ScratchDirTest {
 protected:
  ProgramResult render(std::vector<std::string> args) const {
    args.insert(args.begin(), "render");
    return run_in_scratch(kDrive, std::move(args));
  }

  // Renders and reads the output back; fails the test when either goes wrong.
  StereoAudio render_ok(std::vector<std::string> args) const {
    args.insert(args.end(), {"--out", path("out.wav")});
    auto result = render(args);
    EXPECT_EQ(result.status, 0) << result.err;
    auto audio = read_audio_file(path("out.wav"));
    EXPECT_TRUE(audio) << (audio ? "" : audio.error());
    return audio ? *audio : StereoAudio{};
  }
};

// The loudest sample inside [from, to) seconds.
float peak_between(const StereoAudio& audio, double from, double to) {
  float peak = 0;
  for (auto f = static_cast<std::size_t>(from * audio.rate); f < std::min(audio.frames(), static_cast<std::size_t>(to * audio.rate)); ++f)
    peak = std::max({peak, std::fabs(audio.left[f]), std::fabs(audio.right[f])});
  return peak;
}

bool all_finite(const StereoAudio& audio) {
  for (const auto* channel : {&audio.left, &audio.right})
    for (float s : *channel)
      if (!std::isfinite(s)) return false;
  return true;
}

TEST_F(RenderCli, RefusesWrongUsageWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "--out is required"},
      {{"--out", path("o.wav"), "--period", "0"}, "--period takes a whole number from 1 to 4096"},
      {{"--out", path("o.wav"), "--period", "4097"}, "--period takes a whole number from 1 to 4096"},
      {{"--out", path("o.wav"), "--rate", "fast"}, "--rate takes a whole number"},
      {{"--out", path("o.wav"), "--seconds", "-1"}, "--seconds takes a number"},
      {{"--out", path("o.wav"), "--colour", "red"}, "unknown option --colour"},
      {{"--out"}, "--out needs a value"},
      {{"--out", path("o.wav"), "extra"}, "unexpected argument \"extra\""},
  };
  for (const auto& c : cases) {
    auto result = render(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path("o.wav")));
  }
}

TEST_F(RenderCli, ReportsFailuresClearlyWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--in", path("missing.wav")}, "cannot read " + path("missing.wav")},
      {{"--engine", path("no-engine")}, "cannot start " + path("no-engine")},
      {{"--plugin", path("nothing.clap")}, "plug-in 1 (" + path("nothing.clap") + "): "},
      {{"--plugin", kTestPlugins + "stereo_gain.clap", "--plugin", kZam + "ZamEQ2.clap"},
       "plug-in 2 (" + kZam + "ZamEQ2.clap): plugin is not 2-in/2-out (got 1/1)"},
      {{"--plugin", kTestPlugins + "process_fails.clap"}, "plug-in 1 (Process Fails) failed to process audio"},
      {{"--plugin", kTestPlugins + "nan_writer.clap"}, "periods held non-finite samples and were silenced"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", path("o.wav"), "--seconds", "0.2"});
    auto result = render(args);
    EXPECT_EQ(result.status, 1) << c.message << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(RenderCli, PassesTheSignalThroughUnchangedWhenNothingChangesIt) {
  struct Case {
    std::string what;
    std::vector<std::string> plugins;
  };
  const Case cases[] = {
      {"empty chain", {}},
      {"two unity gains", {kTestPlugins + "stereo_gain.clap", kTestPlugins + "stereo_gain.clap"}},
      {"bundle directory with uid", {kTestPlugins + "Bundled.clap#velt.test.stereo-gain"}},
  };
  // 0.5 s at 44.1 kHz in periods of 96 frames: the last period is a short one.
  const StereoAudio expected = generated_test_signal(44100, 0.5);
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--rate", "44100", "--period", "96", "--seconds", "0.5"};
    for (const auto& p : c.plugins) args.insert(args.end(), {"--plugin", p});
    StereoAudio out = render_ok(args);
    EXPECT_EQ(out.rate, 44100u) << c.what;
    EXPECT_EQ(out.left, expected.left) << c.what;
    EXPECT_EQ(out.right, expected.right) << c.what;
  }
}

TEST_F(RenderCli, ProcessesAFileAtItsOwnRateAndPrintsBothLevels) {
  StereoAudio mono = generated_test_signal(22050, 0.3);
  mono.right = mono.left;  // written as stereo, read back: same samples on both sides
  ASSERT_TRUE(write_wav_file(path("in.wav"), mono));
  auto result = render({"--in", path("in.wav"), "--out", path("out.wav"), "--realtime", "--plugin",
                        kTestPlugins + "stereo_gain.clap"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto out = read_audio_file(path("out.wav"));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->rate, 22050u);
  EXPECT_EQ(out->left, mono.left);
  EXPECT_EQ(out->right, mono.left);
  const std::string levels = describe_levels(measure_levels(mono));
  EXPECT_NE(result.out.find("input:   " + levels), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("output:  " + levels), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Stereo Gain"), std::string::npos) << result.out;

  // A file at another rate than --rate is not resampled.
  auto mismatch = render({"--in", path("in.wav"), "--out", path("x.wav"), "--rate", "48000"});
  EXPECT_EQ(mismatch.status, 2);
  EXPECT_NE(mismatch.err.find("22050 Hz"), std::string::npos) << mismatch.err;
}

TEST_F(RenderCli, RealZamPluginsProcessTheSignal) {
  const StereoAudio input = generated_test_signal(48000, 2.0);
  const float burst_in = peak_between(input, 1.5, 1.75);
  struct Case {
    std::vector<std::string> args;
    float burst_peak_below;  // the loud burst in the second half of second 1 comes out below this
  };
  const Case cases[] = {
      // Defaults: a multiband split that is not the identity, but leaves the level where it was.
      {{"--plugin", kZam + "ZaMultiCompX2.clap"}, 1.1f * burst_in},
      // A compressor at -24 dB, 6:1 pulls the burst down.
      {{"--plugin", kZam + "ZamCompX2.clap", "--set", "1:Threshold=-24", "--set", "1:Ratio=6"}, 0.8f * burst_in},
      // A maximizer with its ceiling at -6 dB keeps the burst below about half of full scale.
      {{"--plugin", kZam + "ZaMaximX2.clap", "--set", "1:Output Ceiling=-6"}, 0.52f},
      // All four stereo dynamics plug-ins in one chain.
      {{"--plugin", kZam + "ZamCompX2.clap", "--plugin", kZam + "ZaMultiCompX2.clap", "--plugin", kZam + "ZamGateX2.clap",
        "--plugin", kZam + "ZaMaximX2.clap", "--set", "1:Threshold=-24", "--set", "4:Output Ceiling=-3"},
       0.72f},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--seconds", "2"});
    const std::string what = ::testing::PrintToString(c.args);
    StereoAudio out = render_ok(args);
    ASSERT_EQ(out.frames(), input.frames()) << what;
    EXPECT_TRUE(all_finite(out)) << what;
    EXPECT_NE(out.left, input.left) << what << " left the signal untouched";
    EXPECT_GT(peak_between(out, 1.0, 1.5), 0.01f) << what << " went silent";
    EXPECT_LT(peak_between(out, 1.5, 1.75), c.burst_peak_below) << what;
  }
}

TEST_F(RenderCli, RefusesSettingsTheChainCannotTake) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--set", "1:Threshold=-20"}, 2, "--set takes N:PARAM=TEXT"},
      {{"--plugin", kZam + "ZamCompX2.clap", "--set", "2:Threshold=-20"}, 2, "--set takes N:PARAM=TEXT"},
      {{"--plugin", kZam + "ZamCompX2.clap", "--set", "1:Threshold"}, 2, "--set takes N:PARAM=TEXT"},
      {{"--plugin", kZam + "ZamCompX2.clap", "--set", "1:No Such Control=1"}, 1, "--set 1:No Such Control: "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", path("o.wav"), "--seconds", "0.1"});
    auto result = render(args);
    EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(RenderCli, ParamsListsAPluginsControlsAndTakesSettings) {
  auto listed = testing::run_program({kDrive, "params", kZam + "ZamCompX2.clap", "--search", "thresh"}, dir_.string());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("ZamCompX2"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Threshold"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("Attack"), std::string::npos) << listed.out;

  auto set = testing::run_program({kDrive, "params", kZam + "ZamCompX2.clap", "--set", "Threshold=-20", "--search", "Threshold"},
                                  dir_.string());
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("-20"), std::string::npos) << set.out;

  auto refused = testing::run_program({kDrive, "params", kZam + "ZamEQ2.clap", kZam + "ZamCompX2.clap"}, dir_.string());
  EXPECT_EQ(refused.status, 2);
}

}  // namespace
}  // namespace velt::drive

namespace velt::drive {
namespace {

TEST_F(RenderCli, AnswersHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    std::string shows;
  };
  const Case cases[] = {
      {{"--version"}, "velt-drive 0.1.0"},
      {{"-h"}, "usage: velt-drive COMMAND"},
      {{"--help"}, "usage: velt-drive COMMAND"},
      {{"render", "-h"}, "--no-latency-compensation"},
      {{"params", "-h"}, "--json"},
      {{"presets", "--help"}, "--json"},
      {{"state", "-h"}, "usage: velt-drive state save"},
  };
  for (const auto& c : cases) {
    auto result = run_in_scratch(kDrive, c.args);
    EXPECT_EQ(result.status, 0) << ::testing::PrintToString(c.args) << result.err;
    EXPECT_NE(result.out.find(c.shows), std::string::npos) << result.out;
  }
}

TEST_F(RenderCli, NamesPluginsByPathsWithHashesAndAsksWhichOfABundle) {
  // A bundle whose file name holds '#' is the file, not a path and a uid.
  fs::copy_file(kTestPlugins + "stereo_gain.clap", path("gain#2.clap"));
  StereoAudio out = render_ok({"--plugin", path("gain#2.clap"), "--seconds", "0.2"});
  EXPECT_EQ(out.left, generated_test_signal(48000, 0.2).left);
  // PATH#UID still picks one plug-in of a bundle.
  render_ok({"--plugin", kTestPlugins + "trio.clap#velt.test.trio.second", "--seconds", "0.2"});

  // A bundle of several plug-ins named without #UID: every command that takes a plug-in lists them.
  const std::string trio = kTestPlugins + "trio.clap", three = kTestPlugins + "three_classes.vst3";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"render", "--out", path("o.wav"), "--plugin", kZam + "ZamCompX2.clap", "--plugin", trio},
       {"plug-in 2 (" + trio + "): the bundle holds 3 plug-ins; name one as PATH#UID:",
        "\n  " + trio + "#velt.test.trio.first   (Trio First)\n", "\n  " + trio + "#velt.test.trio.second   (Trio Second)\n",
        "\n  " + trio + "#velt.test.trio.third\n"}},
      {{"params", trio}, {"the bundle holds 3 plug-ins", trio + "#velt.test.trio.second   (Trio Second)"}},
      {{"params", three, "--set", "Gain=1"},
       {"the bundle holds 2 plug-ins", three + "#AB0102030405060708090A0B0C0D0E0F   (Synth Effect)",
        three + "#7E570003000000000000000000000003   (Spatial Effect)"}},
      {{"state", "save", trio, "--out", path("s.json")}, {"the bundle holds 3 plug-ins"}},
      {{"presets", "list", three}, {"the bundle holds 2 plug-ins"}},
      {{"presets", "load", trio, "x"}, {"the bundle holds 3 plug-ins"}},
  };
  for (const auto& c : cases) {
    auto result = run_in_scratch(kDrive, c.args);
    EXPECT_EQ(result.status, 1) << ::testing::PrintToString(c.args);
    for (const auto& line : c.lines) EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n" << result.err;
  }
  EXPECT_FALSE(fs::exists(path("o.wav")));
  EXPECT_FALSE(fs::exists(path("s.json")));
}

TEST_F(RenderCli, ParamsComeAsJson) {
  auto listed = run_in_scratch(kDrive, {"params", kZam + "ZamCompX2.clap", "--search", "thresh", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const Json params = Json::parse(listed.out, nullptr, false);
  ASSERT_TRUE(params.is_object()) << listed.out;
  EXPECT_EQ(params["plugin"], "ZamCompX2");
  ASSERT_EQ(params["parameters"].size(), 1u) << listed.out;
  EXPECT_EQ(params["parameters"][0]["name"], "Threshold");
}

TEST_F(RenderCli, SignalsStopARenderAndCleanUp) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    const std::string out = path("out.wav");
    std::vector<std::string> args = {kDrive, "render", "--seconds", "600", "--realtime", "--out", out,
                                     "--plugin", kZam + "ZamCompX2.clap"};
    const pid_t pid = testing::start_program(args, dir_.string());
    ASSERT_GT(pid, 0);
    // Wait until it renders: the shared block exists and the temporary output beside out.wav grows.
    auto temporary_growing = [&] {
      for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename().string().starts_with(".out.wav.") && fs::file_size(entry.path()) > 100000) return true;
      return false;
    };
    for (int tries = 0; tries < 1000 && (testing::shared_memory_of(pid).empty() || !temporary_growing()); ++tries) usleep(10000);
    ASSERT_FALSE(testing::shared_memory_of(pid).empty());
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    EXPECT_NE(testing::slurp(path("stderr.txt")).find("interrupted"), std::string::npos);
    EXPECT_TRUE(testing::shared_memory_of(pid).empty());
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"stderr.txt", "stdout.txt"})) << "a partial output was left";
  }
}

}  // namespace
}  // namespace velt::drive
