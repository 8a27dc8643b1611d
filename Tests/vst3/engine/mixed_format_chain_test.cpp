// A real velt-engine process, driven as the app drives it, with a chain that mixes a zam VST3 and a
// zam CLAP plug-in: the test signal comes out processed (delayed by the VST3 limiter's look-ahead,
// then shaped by both), finite, and the VST3 slot reports its latency.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_client.h"

namespace {

using velt::client::EngineProcess;
using velt::client::Json;
using velt::client::Millis;
using velt::client::SharedBlock;

const std::filesystem::path kPackages = VELT_TRIXIE_ROOT;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 256;

float sine(std::uint64_t t) {
  return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(t) / kRate));
}

TEST(MixedFormatChain, AZamVst3AndAZamClapPluginProcessATestSignalInTheEngine) {
  const std::string vst3 = (kPackages / "usr/lib/vst3/ZaMaximX2.vst3").string();
  const std::string clap = (kPackages / "usr/lib/clap/ZamCompX2.clap").string();
  ASSERT_TRUE(std::filesystem::exists(vst3) && std::filesystem::exists(clap));

  auto started = EngineProcess::start(velt::client::default_engine_path());
  ASSERT_TRUE(started.has_value()) << started.error();
  EngineProcess& engine = *started;
  ASSERT_TRUE(engine.wait_event("ready").has_value());

  auto created = SharedBlock::create();
  ASSERT_TRUE(created.has_value()) << created.error();
  SharedBlock& block = *created;
  ASSERT_TRUE(engine.send({{"cmd", "prepare"}, {"shm", block.name()}, {"rate", kRate}, {"maxBlock", kFrames},
                           {"periodFrames", kFrames}}));
  const auto prepared = engine.wait_event("prepared");
  ASSERT_TRUE(prepared.has_value());

  ASSERT_TRUE(engine.send({{"cmd", "add-slot"}, {"id", 1}, {"path", vst3}, {"uid", ""}, {"route", 0}}));
  std::vector<Json> skipped;
  const auto vst3_added = engine.wait_event("slot-added", Millis(10000), &skipped);
  ASSERT_TRUE(vst3_added.has_value()) << Json(skipped);
  EXPECT_EQ(vst3_added->value("slot", -1), 1);
  const auto vst3_latency = engine.wait_event("latency");
  ASSERT_TRUE(vst3_latency.has_value());
  EXPECT_EQ(vst3_latency->value("slot", -1), 1);
  EXPECT_DOUBLE_EQ(vst3_latency->value("seconds", -1.0), 0.01);  // 480 samples of look-ahead

  ASSERT_TRUE(engine.send({{"cmd", "add-slot"}, {"id", 2}, {"path", clap}, {"uid", ""}, {"route", 0}}));
  skipped.clear();
  const auto clap_added = engine.wait_event("slot-added", Millis(10000), &skipped);
  ASSERT_TRUE(clap_added.has_value()) << Json(skipped);
  EXPECT_EQ(clap_added->value("slot", -1), 2);

  std::vector<float> left;
  std::uint64_t t = 0;
  for (int period = 0; period < 40; ++period) {
    for (std::uint32_t f = 0; f < kFrames; ++f, ++t) {
      block.input(0, 0)[f] = sine(t);
      block.input(0, 1)[f] = sine(t);
    }
    ASSERT_TRUE(block.run_period(kFrames)) << "period " << period;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
      ASSERT_TRUE(std::isfinite(block.output(0)[f]) && std::isfinite(block.output(1)[f]));
      left.push_back(block.output(0)[f]);
    }
  }
  // The limiter's look-ahead holds the first 480 samples back; afterwards the signal comes through.
  double early = 0;
  double late = 0;
  for (std::size_t i = 0; i < 400; ++i) early += left[i] * left[i];
  for (std::size_t i = left.size() / 2; i < left.size(); ++i) late += left[i] * left[i];
  EXPECT_LT(early, 1e-6);
  EXPECT_GT(late, 1.0);

  engine.close_channel();
  EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
