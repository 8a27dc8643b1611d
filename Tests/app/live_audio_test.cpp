// Velt live: a private JACK server on the dummy driver, a test player whose sound Velt takes, and a
// test recorder on Velt's outputs. What Velt plays through the engine is what velt-drive renders
// offline from the same signal through the same chain and settings.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "live_fixture.h"
#include "scratch_dir.h"

namespace velt::app::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kVelt = VELT_PROGRAM;
const std::string kDrive = VELT_DRIVE_PROGRAM;
const std::string kPlayer = VELT_TEST_PLAYER;
const std::string kRecorder = VELT_TEST_RECORDER;
const std::string kZam = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/";
constexpr std::uint32_t kPeriod = 512;

// The demo's chain: compressor, multiband compressor and maximizer, set to act on the clip.
struct ChainPluginSpec {
  std::string file;
  std::vector<std::pair<std::string, std::string>> settings;
};
const std::vector<ChainPluginSpec> kDemoChain = {
    {"ZamCompX2.clap", {{"Threshold", "-24"}, {"Ratio", "6"}}},
    {"ZaMultiCompX2.clap", {}},
    {"ZaMaximX2.clap", {{"Threshold", "-6"}, {"Output Ceiling", "-1"}}},
};

class LiveAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    fs::create_directories(data_ / "Velt");
  }

  // The chain file with one chain taking `app` through the demo's plug-ins to every output.
  void write_demo_chain(const std::string& app) {
    Json plugins = Json::array();
    for (const auto& p : kDemoChain) {
      Json settings = Json::object();
      for (const auto& [param, text] : p.settings) settings[param] = text;
      plugins.push_back({{"path", kZam + p.file}, {"settings", settings}});
    }
    std::ofstream(chains_)
        << Json{{"chains", {{{"input", app}, {"output", "All Outputs"}, {"plugins", plugins}}}}}.dump();
  }

  // velt-drive's generated test clip of `seconds` as 32-bit float: what the test player plays.
  int generate_signal(const fs::path& out, int seconds) {
    Program generate(scratch_.path(), "generate",
                     {kDrive, "render", "--seconds", std::to_string(seconds), "--out", out.string(), "--bits", "float"}, {});
    const int status = generate.wait(60s);
    if (status != 0) ADD_FAILURE() << generate.errors();
    return status;
  }

  // velt-drive render of `in` through the demo's chain at the live period, as 32-bit float.
  int render_reference(const fs::path& in, const fs::path& out) {
    std::vector<std::string> args = {kDrive, "render", "--in", in.string(), "--out", out.string(), "--bits", "float",
                                     "--period", std::to_string(kPeriod)};
    for (std::size_t i = 0; i < kDemoChain.size(); ++i) {
      args.insert(args.end(), {"--plugin", kZam + kDemoChain[i].file});
      for (const auto& [param, text] : kDemoChain[i].settings)
        args.insert(args.end(), {"--set", std::to_string(i + 1) + ":" + param + "=" + text});
    }
    Program render(scratch_.path(), "render", args, {});
    const int status = render.wait(120s);
    if (status != 0) ADD_FAILURE() << render.errors();
    return status;
  }

  std::vector<std::string> velt_environment(const JackServer& server) const {
    return {server.environment(), "XDG_DATA_HOME=" + data_.string()};
  }

  velt::testing::ScratchDir scratch_{"velt-live"};
  fs::path data_ = scratch_.path() / "data";
  fs::path chains_ = scratch_.path() / "live-chains.json";
};

// The first frame where either channel reaches `level`.
std::size_t onset(const Sound& sound, float level) {
  for (std::size_t f = 0; f < sound.frames(); ++f)
    if (std::fabs(sound.left[f]) >= level || std::fabs(sound.right[f]) >= level) return f;
  return sound.frames();
}

TEST_F(LiveAudio, TheRecordingThroughTheDemoChainMatchesTheOfflineRender) {
  const fs::path signal = scratch_.path() / "signal.wav", reference = scratch_.path() / "reference.wav",
                 recording = scratch_.path() / "recording.wav";
  ASSERT_EQ(generate_signal(signal, 3), 0);
  ASSERT_EQ(render_reference(signal, reference), 0);

  JackServer server(scratch_.path(), kPeriod);
  ASSERT_TRUE(server.running());
  write_demo_chain("player");
  Program player(scratch_.path(), "player", {kPlayer, "player", signal.string(), "system:playback_1", "system:playback_2"},
                 {server.environment()});
  ASSERT_TRUE(player.wait_output("ready"));
  Program velt(scratch_.path(), "velt", {kVelt, "--chains", chains_.string()}, velt_environment(server));
  ASSERT_TRUE(velt.wait_errors("state: Processing", 60s)) << velt.errors();
  Program recorder(scratch_.path(), "recorder",
                   {kRecorder, "recorder", recording.string(), "5", "Velt:Output L", "Velt:Output R"},
                   {server.environment()});
  ASSERT_TRUE(recorder.wait_output("ready"));
  player.signal(SIGUSR1);
  EXPECT_EQ(recorder.wait(30s), 0);
  velt.signal(SIGTERM);
  EXPECT_EQ(velt.wait(), 0) << velt.errors();

  const Sound expected = read_sound(reference), got = read_sound(recording), dry = read_sound(signal);
  ASSERT_GT(expected.frames(), 48000u);
  // The chain acts on the clip, so the dry sound would not pass for the processed one.
  float change = 0;
  for (std::size_t f = 0; f < std::min(expected.frames(), dry.frames()); ++f) change = std::max(change, std::fabs(expected.left[f] - dry.left[f]));
  EXPECT_GT(change, 0.05f);
  ASSERT_GT(got.frames(), expected.frames());
  // The recording is late by where the player started and the chain's latency; both begin with the
  // clip's first audible sample.
  const std::size_t expected_onset = onset(expected, 1e-3f), got_onset = onset(got, 1e-3f);
  ASSERT_LT(expected_onset, expected.frames());
  ASSERT_LT(got_onset, got.frames()) << velt.errors();
  ASSERT_GE(got_onset, expected_onset);
  const std::size_t offset = got_onset - expected_onset;
  const std::size_t compared = std::min(expected.frames(), got.frames() - offset);
  std::size_t differing = 0, first_difference = compared;
  float largest = 0;
  for (std::size_t f = 0; f < compared; ++f) {
    const float d = std::max(std::fabs(expected.left[f] - got.left[f + offset]), std::fabs(expected.right[f] - got.right[f + offset]));
    largest = std::max(largest, d);
    if (d > 1e-6f) {
      if (!differing) first_difference = f;
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0u) << "of " << compared << " frames; the first at " << first_difference << ", largest "
                           << largest << "\n" << velt.errors();
  EXPECT_EQ(velt.errors().find("missed"), std::string::npos) << velt.errors();
}

using Ports = std::vector<std::string>;
const Ports kPlayback = {"system:playback_1"};

// Velt takes the player from the playback ports and puts it back when it quits; killed with SIGKILL,
// it leaves the player taken and the record of it, which the next start puts back.
TEST_F(LiveAudio, MovedConnectionsComeBackOnQuitAndAfterAKill) {
  const fs::path signal = scratch_.path() / "signal.wav";
  ASSERT_EQ(generate_signal(signal, 1), 0);
  JackServer server(scratch_.path(), kPeriod);
  ASSERT_TRUE(server.running());
  write_demo_chain("player");
  Program player(scratch_.path(), "player", {kPlayer, "player", signal.string(), "system:playback_1", "system:playback_2"},
                 {server.environment()});
  ASSERT_TRUE(player.wait_output("ready"));
  ASSERT_EQ(connections_of(server, "player:out_1"), kPlayback);
  const fs::path record = data_ / "Velt" / "moved-connections.json";
  for (int ending : {SIGTERM, SIGKILL}) {
    Program velt(scratch_.path(), "velt-" + std::to_string(ending), {kVelt, "--chains", chains_.string()},
                 velt_environment(server));
    ASSERT_TRUE(velt.wait_errors("state: Processing", 60s)) << velt.errors();
    EXPECT_EQ(connections_of(server, "player:out_1"), (Ports{"Velt:player L"}));
    EXPECT_EQ(connections_of(server, "system:playback_2"), (Ports{"Velt:Output R"}));
    EXPECT_TRUE(fs::exists(record));
    velt.signal(ending);
    velt.wait();
    if (ending == SIGTERM) {
      EXPECT_EQ(connections_of(server, "player:out_1"), kPlayback) << velt.errors();
      EXPECT_FALSE(fs::exists(record));
    } else {
      EXPECT_TRUE(connections_of(server, "player:out_1").empty());
      Program next(scratch_.path(), "velt-next", {kVelt}, velt_environment(server));
      ASSERT_TRUE(next.wait_errors("connected to the JACK server", 60s)) << next.errors();
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (connections_of(server, "player:out_1") != kPlayback && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
      EXPECT_EQ(connections_of(server, "player:out_1"), kPlayback) << next.errors();
      EXPECT_FALSE(fs::exists(record));
      next.signal(SIGTERM);
      EXPECT_EQ(next.wait(), 0);
    }
  }
}

// A new buffer size prepares the engine again; a server that goes away and comes back is found again
// and the player taken again, while Velt keeps running.
TEST_F(LiveAudio, ABufferSizeChangeAndAServerRestartBringProcessingBack) {
  const fs::path signal = scratch_.path() / "signal.wav";
  ASSERT_EQ(generate_signal(signal, 1), 0);
  JackServer server(scratch_.path(), kPeriod);
  ASSERT_TRUE(server.running());
  write_demo_chain("All Apps");
  Program velt(scratch_.path(), "velt", {kVelt, "--chains", chains_.string()}, velt_environment(server));
  ASSERT_TRUE(velt.wait_errors("state: Processing", 60s)) << velt.errors();
  {
    Program resize(scratch_.path(), "bufsize", {"/usr/bin/jack_bufsize", "256"}, {server.environment()});
    EXPECT_EQ(resize.wait(), 0);
  }
  ASSERT_TRUE(velt.wait_errors("the buffer size is now 256 frames", 20s)) << velt.errors();
  ASSERT_TRUE(velt.wait_errors("engine prepared for 256 frames", 20s)) << velt.errors();

  server.stop(SIGKILL);
  ASSERT_TRUE(velt.wait_errors("the JACK server went away", 20s)) << velt.errors();
  ASSERT_TRUE(server.start());
  Program player(scratch_.path(), "player", {kPlayer, "player", signal.string(), "system:playback_1", "system:playback_2"},
                 {server.environment()});
  ASSERT_TRUE(player.wait_output("ready"));
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (connections_of(server, "player:out_1") != Ports{"Velt:All Apps L"} && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(connections_of(server, "player:out_1"), (Ports{"Velt:All Apps L"})) << velt.errors();
  velt.signal(SIGTERM);
  EXPECT_EQ(velt.wait(), 0) << velt.errors();
  EXPECT_EQ(connections_of(server, "player:out_1"), kPlayback) << velt.errors();
}

// The child processes of `pid`.
std::vector<pid_t> children_of(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// Milliseconds since midnight of a diagnostics line's time stamp ("2026-12-17 01:40:02.345 ...").
long stamp_ms(const std::string& line) {
  return std::stol(line.substr(11, 2)) * 3600000 + std::stol(line.substr(14, 2)) * 60000 +
         std::stol(line.substr(17, 2)) * 1000 + std::stol(line.substr(20, 3));
}

// The engine killed with SIGKILL mid-stream: no period of the recording falls silent while the player
// plays, and a new engine plays the chain within a second.
TEST_F(LiveAudio, AKilledEngineLeavesNoSilenceAndIsBackWithinASecond) {
  const fs::path signal = scratch_.path() / "signal.wav", recording = scratch_.path() / "recording.wav";
  ASSERT_EQ(generate_signal(signal, 3), 0);
  JackServer server(scratch_.path(), kPeriod);
  ASSERT_TRUE(server.running());
  write_demo_chain("player");
  Program player(scratch_.path(), "player", {kPlayer, "player", signal.string(), "system:playback_1", "system:playback_2"},
                 {server.environment()});
  ASSERT_TRUE(player.wait_output("ready"));
  Program velt(scratch_.path(), "velt", {kVelt, "--chains", chains_.string()}, velt_environment(server));
  ASSERT_TRUE(velt.wait_errors("state: Processing", 60s)) << velt.errors();
  Program recorder(scratch_.path(), "recorder",
                   {kRecorder, "recorder", recording.string(), "4", "Velt:Output L", "Velt:Output R"},
                   {server.environment()});
  ASSERT_TRUE(recorder.wait_output("ready"));
  player.signal(SIGUSR1);
  std::this_thread::sleep_for(1s);
  const std::vector<pid_t> engines = children_of(velt.pid());
  ASSERT_EQ(engines.size(), 1u);
  ::kill(engines[0], SIGKILL);
  EXPECT_EQ(recorder.wait(30s), 0);
  velt.signal(SIGTERM);
  EXPECT_EQ(velt.wait(), 0) << velt.errors();

  // The new engine's first line after the old one's end, within a second.
  std::istringstream lines(velt.errors());
  long ended = -1, running = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("the engine was ended by signal 9") != std::string::npos) ended = stamp_ms(line);
    if (ended >= 0 && running < 0 && line.find("engine running with 3 plug-in(s)") != std::string::npos) running = stamp_ms(line);
  }
  ASSERT_GE(ended, 0) << velt.errors();
  ASSERT_GE(running, 0) << velt.errors();
  EXPECT_LT(running - ended, 1000) << velt.errors();
  std::printf("the chain played again %ld ms after the engine was killed\n", running - ended);

  // Every period from the clip's first to its last sound holds sound.
  const Sound got = read_sound(recording);
  const std::size_t start = onset(got, 1e-3f);
  ASSERT_LT(start, got.frames());
  const std::size_t clip = 3 * 48000 - 2 * kPeriod;
  ASSERT_GT(got.frames(), start + clip);
  for (std::size_t block = start; block + kPeriod <= start + clip; block += kPeriod) {
    float level = 0;
    for (std::size_t f = block; f < block + kPeriod; ++f) level = std::max({level, std::fabs(got.left[f]), std::fabs(got.right[f])});
    EXPECT_GT(level, 0.0f) << "silent period at frame " << block << "\n" << velt.errors();
  }
}

// A plug-in that hangs in its process call: the periods play dry, and after a second of them the engine
// is ended by its pid and a new one started.
TEST_F(LiveAudio, AnEngineThatHangsIsEndedAfterASecondAndTheSoundGoesOn) {
  JackServer server(scratch_.path(), kPeriod);
  ASSERT_TRUE(server.running());
  std::ofstream(chains_) << Json{{"chains",
                                  {{{"input", "All Apps"},
                                    {"plugins",
                                     {{{"path", std::string(VELT_TEST_PLUGIN_DIR) + "/crashing.clap"},
                                       {"uid", "velt.test.hang.process"},
                                       {"settings", {{"Crash", "1"}}}}}}}}}}
                                .dump();
  Program velt(scratch_.path(), "velt", {kVelt, "--chains", chains_.string()}, velt_environment(server));
  ASSERT_TRUE(velt.wait_errors("engine running with 1 plug-in(s)", 60s)) << velt.errors();
  ASSERT_TRUE(velt.wait_errors("the engine left every period unanswered for a second: ending it", 20s)) << velt.errors();
  ASSERT_TRUE(velt.wait_errors("the engine was ended by signal 9", 20s)) << velt.errors();
  EXPECT_NE(velt.errors().find("state: Using Original Audio"), std::string::npos) << velt.errors();
  // It is held back, so the next engine does not hang.
  ASSERT_TRUE(velt.wait_errors("plug-in 1 Quarantined: the engine died of a hang on the audio thread", 20s)) << velt.errors();
  ASSERT_TRUE(velt.wait_errors("engine running with 0 plug-in(s)", 20s)) << velt.errors();
  velt.signal(SIGTERM);
  EXPECT_EQ(velt.wait(), 0) << velt.errors();
}

// A plug-in that crashes in process: it is quarantined and the rest of the chain is heard again.
TEST_F(LiveAudio, APluginThatCrashesInProcessIsQuarantinedAndTheRestOfTheChainPlays) {
  JackServer server(scratch_.path(), kPeriod);
  ASSERT_TRUE(server.running());
  std::ofstream(chains_) << Json{{"chains",
                                  {{{"input", "All Apps"},
                                    {"plugins",
                                     {{{"path", std::string(VELT_TEST_PLUGIN_DIR) + "/crashing.clap"},
                                       {"uid", "velt.test.crash.process"},
                                       {"settings", {{"Crash", "1"}}}},
                                      {{"path", kZam + "ZamCompX2.clap"}}}}}}}}
                                .dump();
  Program velt(scratch_.path(), "velt", {kVelt, "--chains", chains_.string()}, velt_environment(server));
  ASSERT_TRUE(velt.wait_errors("plug-in 1 Quarantined: the engine died of SIGSEGV on the audio thread", 60s)) << velt.errors();
  ASSERT_TRUE(velt.wait_errors("engine running with 1 plug-in(s)", 20s)) << velt.errors();
  auto processing_again = [&] {
    const std::string log = velt.errors();
    return log.find("state: Processing", log.find("engine running with 1 plug-in(s)")) != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!processing_again() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(processing_again()) << velt.errors();
  velt.signal(SIGTERM);
  EXPECT_EQ(velt.wait(), 0) << velt.errors();
}

}  // namespace
}  // namespace velt::app::testing
