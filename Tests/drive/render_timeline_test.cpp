// Where render's output lies in time against its input, with real zam plug-ins: look-ahead plug-ins'
// delay compensated (and a latency that changes while rendering, with a test plug-in that really
// delays by what it reports), and the chain's tail rendered after the input instead of cut off.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "chain_session.h"
#include "leak_check_off.h"
#include "run_program.h"
#include "scratch_dir_test.h"
#include "sound_fixture.h"
#include "stereo_audio.h"

namespace velt::drive {
namespace {

using testing::loudest_frame;

const std::string kDrive = VELT_DRIVE_PROGRAM;
const std::string kTestPlugins = std::string(VELT_TEST_PLUGIN_DIR) + "/";
const std::string kZam = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/";
constexpr std::uint32_t kRate = 48000;

class RenderTimeline : public testing::ScratchDirTest {
 protected:
  // Renders in.wav to out.wav with `args`; the output read back.
  StereoAudio render(std::vector<std::string> args, std::string* report = nullptr) const {
    args.insert(args.begin(), {"render", "--in", path("in.wav"), "--out", path("out.wav")});
    auto result = run_in_scratch(kDrive, args);
    EXPECT_EQ(result.status, 0) << result.err;
    if (report) *report = result.out;
    auto audio = read_audio_file(path("out.wav"));
    EXPECT_TRUE(audio) << (audio ? "" : audio.error());
    return audio ? *audio : StereoAudio{};
  }
  // in.wav: `seconds` of silence with an impulse of 0.5 at each of `frames`.
  void write_impulses(double seconds, std::vector<std::size_t> frames) const {
    ASSERT_TRUE(testing::write_sound(path("in.wav"), 2, kRate, static_cast<std::size_t>(seconds * kRate),
                                     [&](std::size_t f, int) {
                                       return std::find(frames.begin(), frames.end(), f) != frames.end() ? 0.5f : 0.0f;
                                     }));
  }
};

float peak_from(const StereoAudio& audio, std::size_t from) {
  float peak = 0;
  for (std::size_t f = from; f < audio.frames(); ++f) peak = std::max({peak, std::fabs(audio.left[f]), std::fabs(audio.right[f])});
  return peak;
}

TEST_F(RenderTimeline, LookAheadPluginsComeOutAlignedWithTheInput) {
  write_impulses(2.0, {48000});
  const std::string maxim = kZam + "ZaMaximX2.clap";
  struct Case {
    std::vector<std::string> args;
    std::size_t impulse_at;
  };
  const Case cases[] = {
      {{"--plugin", maxim}, 48000},
      {{"--plugin", maxim, "--plugin", maxim}, 48000},
      {{"--plugin", maxim, "--plugin", maxim, "--period", "96"}, 48000},
      {{"--plugin", maxim, "--realtime", "--tail", "0"}, 48000},
      // Each ZaMaximX2 looks ahead 10 ms: 480 frames.
      {{"--plugin", maxim, "--no-latency-compensation"}, 48480},
      {{"--plugin", maxim, "--plugin", maxim, "--no-latency-compensation"}, 48960},
      // The latency rises from 240 to 720 frames once processing starts.
      {{"--plugin", kTestPlugins + "latency_switch.clap"}, 48000},
      {{"--plugin", kTestPlugins + "latency_switch.clap", "--plugin", maxim}, 48000},
  };
  for (const auto& c : cases) {
    std::string report;
    const StereoAudio out = render(c.args, &report);
    EXPECT_EQ(loudest_frame(out), c.impulse_at) << ::testing::PrintToString(c.args) << "\n" << report;
  }
}

// A latency that changes in the middle of the render: the test plug-ins delay their audio by exactly
// what they report and change it at the start of a period. A rise lines up sample for sample through
// the change (the frames the plug-in gives twice are dropped once); after a fall by d, the d input
// frames the plug-in skipped are silence, and every other frame lines up.
TEST_F(RenderTimeline, ALatencyChangeInTheMiddleLinesUpFromThePeriodThatMadeIt) {
  const std::size_t frames = kRate;
  auto sound = [](std::size_t f, int c) {
    const double t = static_cast<double>(f);
    return static_cast<float>(0.4 * std::sin(0.013 * t + 0.00002 * t * t + c));
  };
  ASSERT_TRUE(testing::write_sound(path("in.wav"), 2, kRate, frames, sound));
  const std::string rise = kTestPlugins + "latency_rise_later.clap", fall = kTestPlugins + "latency_fall_later.clap";
  // Asks for the restart from its main-thread callback, which it asks for from process.
  const std::string announced = kTestPlugins + "latency_rise_announced.clap";
  const std::string steady = kTestPlugins + "latency_switch.clap";  // 720 frames once processing started
  struct Case {
    std::vector<std::string> args;
    std::size_t silenced;  // frames of input the chain skipped
  };
  const Case cases[] = {
      {{"--plugin", rise}, 0},
      {{"--plugin", rise, "--period", "96"}, 0},
      // The plug-in after the changing one moves the change later in the chain's output by its delay.
      {{"--plugin", rise, "--plugin", steady}, 0},
      {{"--plugin", fall}, 480},
      {{"--plugin", steady, "--plugin", fall, "--realtime", "--period", "512"}, 480},
      {{"--plugin", announced}, 0},
      {{"--plugin", announced, "--period", "128"}, 0},
      {{"--plugin", announced, "--plugin", steady, "--realtime", "--period", "256"}, 0},
  };
  for (const auto& c : cases) {
    std::string report;
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const StereoAudio out = render(args, &report);
    ASSERT_EQ(out.frames(), frames) << report;
    std::size_t first_off = frames, off = 0;
    for (std::size_t f = 0; f < frames; ++f) {
      const bool same = out.left[f] == sound(f, 0) && out.right[f] == sound(f, 1);
      if (same) continue;
      first_off = std::min(first_off, f);
      // A skipped frame is silence, and the skipped frames lie together.
      EXPECT_TRUE(out.left[f] == 0.0f && out.right[f] == 0.0f && f - first_off < c.silenced)
          << ::testing::PrintToString(c.args) << " frame " << f;
      if (++off > c.silenced + 8) break;
    }
    EXPECT_EQ(off, c.silenced) << ::testing::PrintToString(c.args);
    const Json summary = Json::parse(report, nullptr, false);
    ASSERT_EQ(summary["latency"]["changes"].size(), 1u) << report;
    EXPECT_EQ(summary["latency"]["changes"][0]["toFrames"].get<int>() - summary["latency"]["changes"][0]["fromFrames"].get<int>(),
              c.silenced ? -480 : 480) << report;
  }
}

TEST_F(RenderTimeline, TheLastLookAheadFramesAreKept) {
  // An impulse 5 ms before the end: a chain that delays by 20 ms used to push it out of the file.
  const std::size_t frames = kRate;
  write_impulses(1.0, {frames - 240});
  std::string report;
  const StereoAudio out = render({"--plugin", kZam + "ZaMaximX2.clap", "--plugin", kZam + "ZaMaximX2.clap"}, &report);
  EXPECT_EQ(out.frames(), frames) << report;
  EXPECT_EQ(loudest_frame(out), frames - 240);
  EXPECT_GT(peak_from(out, frames - 300), 0.1f);
  EXPECT_NE(report.find("latency: 960 frames"), std::string::npos) << report;
}

TEST_F(RenderTimeline, AReverbsTailIsRenderedUntilItFadesOut) {
  const testing::LeakCheckOffForEngines reverb_leaks_its_own;
  // A loud burst in the last 50 ms of one second, through a reverb.
  const std::size_t frames = kRate;
  ASSERT_TRUE(testing::write_sound(path("in.wav"), 2, kRate, frames, [&](std::size_t f, int) {
    return f >= frames - 2400 ? 0.5f * std::sin(0.05f * static_cast<float>(f)) : 0.0f;
  }));
  std::string report;
  const StereoAudio out = render({"--plugin", kZam + "ZamVerb.clap"}, &report);
  ASSERT_GT(out.frames(), frames + kRate / 4) << report;
  EXPECT_LT(out.frames(), frames + 30 * kRate) << report;
  // It ends where it has died away: the last 10 ms stay below -80 dBFS.
  EXPECT_LT(peak_from(out, out.frames() - 480), 1e-4f) << report;
  EXPECT_NE(report.find("until the output stayed below -90 dBFS for 100 ms"), std::string::npos) << report;

  // A fixed tail is exactly that long, and a cut while the reverb still rings is said to be one.
  const StereoAudio fixed = render({"--plugin", kZam + "ZamVerb.clap", "--tail", "0.25"}, &report);
  EXPECT_EQ(fixed.frames(), frames + kRate / 4);
  EXPECT_NE(report.find("cut, not faded"), std::string::npos) << report;
  EXPECT_EQ(render({"--plugin", kZam + "ZamVerb.clap", "--tail", "0"}).frames(), frames);
}

TEST_F(RenderTimeline, TheSummaryComesAsJson) {
  write_impulses(0.5, {1000});
  auto result = run_in_scratch(kDrive, {"render", "--in", path("in.wav"), "--out", path("out.wav"), "--json",
                                        "--plugin", kZam + "ZaMaximX2.clap"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json summary = Json::parse(result.out, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << result.out;
  EXPECT_EQ(summary["latency"]["frames"], 480);
  EXPECT_EQ(summary["latency"]["compensated"], true);
  EXPECT_EQ(summary["input"]["frames"], kRate / 2);
  EXPECT_EQ(summary["output"]["frames"], kRate / 2);
  EXPECT_EQ(summary["tail"]["mode"], "auto");
  EXPECT_EQ(summary["periods"]["frames"], 4096);
  EXPECT_TRUE(summary["output"]["peakDbfs"].is_number());
  EXPECT_TRUE(summary["time"]["seconds"].is_number());
  EXPECT_EQ(summary["chain"][0]["name"], "ZaMaximX2");
}

TEST_F(RenderTimeline, ADelaysEchoesFollowTheInputForTheTailItDeclares) {
  // A hit 50 ms before the input ends, through a feedback echo: its echoes come every 250 ms with
  // silence between them, which the level alone takes for the end of the tail.
  const std::size_t hit = kRate - 2400;
  write_impulses(1.0, {hit});
  std::string report;
  const StereoAudio out = render({"--plugin", kTestPlugins + "echo.clap"}, &report);
  // The 5 s the echo declares follow the input.
  EXPECT_GE(out.frames(), kRate + 5 * kRate) << report;
  for (const int echo : {1, 2, 8, 16}) {
    const std::size_t at = hit + static_cast<std::size_t>(echo) * kRate / 4;
    ASSERT_LT(at, out.frames()) << report;
    EXPECT_NEAR(out.left[at], 0.5 * std::pow(0.6, echo), 1e-6) << "echo " << echo;
  }
  EXPECT_NE(report.find("the plug-ins declare a tail of 5.00 s, then the output stayed below -90 dBFS"), std::string::npos)
      << report;
}

TEST_F(RenderTimeline, HeavyChainsHaveTimeForLongPeriods) {
  // Three plug-ins that each process at a tenth of real time: a period of 4096 frames takes 2.6 s.
  write_impulses(0.05, {100});
  const std::string slow = kTestPlugins + "slow_process.clap";
  const StereoAudio out = render({"--plugin", slow, "--plugin", slow, "--plugin", slow, "--period", "4096", "--tail", "0"});
  EXPECT_EQ(out.frames(), kRate / 20);
}

}  // namespace
}  // namespace velt::drive
