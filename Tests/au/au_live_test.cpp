// Live processing of Audio Units through the adapter: the stream set-up, rendering with input from
// the callback, MIDI for an instrument, latency announcements and the listener's removal.
#include <cmath>

#include "au_test_support.h"

namespace {

using namespace au_test;

constexpr std::uint32_t kFrames = 64;

struct Stereo {
  std::vector<float> l = std::vector<float>(kFrames), r = std::vector<float>(kFrames);
  const float* in[2] = {l.data(), r.data()};
  float* out[2] = {l.data(), r.data()};
};

TEST(AuLive, AnEffectRendersItsInputWithTheGainSetWhileLive) {
  auto adapter = loaded("GainDelay");
  const auto started = adapter->live_prepare(48000, 256);
  ASSERT_TRUE(started.ok) << started.error.message;
  EXPECT_EQ(started.input_channels, 2u);
  EXPECT_EQ(started.output_channels, 2u);
  ASSERT_FALSE(adapter->live_set_parameter("0", 90.0 / 108.0));  // -6 dB
  Stereo in, out;
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    in.l[i] = 0.5f;
    in.r[i] = -0.25f;
  }
  ASSERT_TRUE(adapter->live_process(in.in, out.out, kFrames, nullptr, 0));
  const float g = std::pow(10.0f, -6.0f / 20.0f);
  EXPECT_FLOAT_EQ(out.l[kFrames - 1], 0.5f * g);
  EXPECT_FLOAT_EQ(out.r[0], -0.25f * g);
  EXPECT_TRUE(adapter->live_process(in.in, out.out, 0, nullptr, 0));
  adapter->live_stop();
}

TEST(AuLive, AUnitThatSubstitutesItsOwnBuffersHasThemCopiedOut) {
  auto adapter = loaded("Pair", "aumf:PrB2:Velt");
  ASSERT_TRUE(adapter->live_prepare(44100, 128).ok);
  Stereo in, out;
  in.l.assign(kFrames, 0.125f);
  in.r.assign(kFrames, 0.75f);
  ASSERT_TRUE(adapter->live_process(in.in, out.out, kFrames, nullptr, 0));
  EXPECT_EQ(out.l[10], 0.125f);
  EXPECT_EQ(out.r[kFrames - 1], 0.75f);
  adapter->live_stop();
}

TEST(AuLive, ProcessingBeforePrepareOrAfterStopTouchesNothing) {
  auto adapter = loaded("GainDelay");
  Stereo in, out;
  out.l.assign(kFrames, 9.0f);
  EXPECT_FALSE(adapter->live_process(in.in, out.out, kFrames, nullptr, 0));
  ASSERT_TRUE(adapter->live_prepare(48000, 256).ok);
  adapter->live_stop();
  adapter->live_stop();
  EXPECT_FALSE(adapter->live_process(in.in, out.out, kFrames, nullptr, 0));
  EXPECT_EQ(out.l[0], 9.0f);
  EXPECT_EQ(adapter->live_latency(), 0.0);
  // Prepared again after a stop, it renders again.
  ASSERT_TRUE(adapter->live_prepare(48000, 256).ok);
  EXPECT_TRUE(adapter->live_process(in.in, out.out, kFrames, nullptr, 0));
  adapter->live_stop();

  auto empty = loaded("Pair");
  const auto refused = empty->live_prepare(48000, 256);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error.code, mosk::ExitCode::RENDER_FAILED);
  EXPECT_EQ(refused.error.message, "No plugin instance is loaded.");
}

TEST(AuLive, AnInstrumentWithoutInputPlaysFromMidi) {
  auto adapter = loaded("Synth");
  const auto started = adapter->live_prepare(48000, 256);
  ASSERT_TRUE(started.ok) << started.error.message;
  EXPECT_EQ(started.input_channels, 0u);
  EXPECT_EQ(started.output_channels, 2u);
  Stereo out;
  ASSERT_TRUE(adapter->live_process(nullptr, out.out, kFrames, nullptr, 0));
  EXPECT_EQ(out.l[kFrames - 1], 0.0f);
  const mosk::LiveMidiEvent on{0x90, 69, 100};
  ASSERT_TRUE(adapter->live_process(nullptr, out.out, kFrames, &on, 1));
  float peak = 0;
  for (float s : out.l) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.1f);
  EXPECT_EQ(out.l, out.r);
  const mosk::LiveMidiEvent off{0x80, 69, 0};
  ASSERT_TRUE(adapter->live_process(nullptr, out.out, kFrames, &off, 1));
  EXPECT_EQ(out.l[0], 0.0f);
  adapter->live_stop();
}

TEST(AuLive, LatencyChangesAreReportedOnceAndTheListenerGoesBeforeTheUnit) {
  auto adapter = loaded("GainDelay");
  EXPECT_EQ(live_listeners("GainDelay"), 0);
  ASSERT_TRUE(adapter->live_prepare(48000, 256).ok);
  EXPECT_EQ(live_listeners("GainDelay"), 1);
  EXPECT_EQ(adapter->live_latency(), 0.0);
  EXPECT_FALSE(adapter->live_latency_changed());
  ASSERT_FALSE(adapter->live_set_parameter("1", 0.05));  // 240 frames
  ASSERT_FALSE(adapter->live_set_parameter("1", 0.1));   // 480 frames
  EXPECT_TRUE(adapter->live_latency_changed());
  EXPECT_FALSE(adapter->live_latency_changed());
  EXPECT_DOUBLE_EQ(adapter->live_latency(), 0.01);

  // The delay shows in the output: 480 frames of silence first.
  std::vector<float> ones(256, 1.0f), l(256), r(256);
  const float* in[2] = {ones.data(), ones.data()};
  float* out[2] = {l.data(), r.data()};
  ASSERT_TRUE(adapter->live_process(in, out, 256, nullptr, 0));
  EXPECT_EQ(l[255], 0.0f);
  ASSERT_TRUE(adapter->live_process(in, out, 256, nullptr, 0));
  EXPECT_EQ(l[480 - 256 - 1], 0.0f);
  EXPECT_EQ(l[480 - 256], 1.0f);

  adapter->live_stop();
  EXPECT_EQ(live_listeners("GainDelay"), 0);
  EXPECT_EQ(adapter->live_latency(), 0.0);

  // An adapter destroyed while live removes its listener before the unit goes.
  ASSERT_TRUE(adapter->live_prepare(48000, 256).ok);
  EXPECT_EQ(live_listeners("GainDelay"), 1);
  adapter.reset();
  EXPECT_EQ(live_listeners("GainDelay"), 0);
}

// The side-chain effects add their second bus to their output and fill that bus with 0.5 before they
// pull it, so output equal to the main input shows the host gave the side chain silence.
TEST(AuLive, ASideChainBusIsDroppedWhereTheUnitAllowsItAndOtherwiseFedSilence) {
  struct Case {
    const char* uid;
    std::uint32_t buses_while_live;  // input buses the unit keeps once prepared
  };
  const Case cases[] = {
      {"aufx:ScDr:Velt", 1},  // drops the side chain when asked
      {"aufx:ScKp:Velt", 2},  // keeps it: format and input callback on both buses
      {"aufx:ScDf:Velt", 2},  // keeps it but refuses a format and a callback on it: ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    auto adapter = loaded("SideChain", c.uid);
    EXPECT_EQ(adapter->audioInfo().input_buses, 2u);
    const auto started = adapter->live_prepare(48000, 256);
    ASSERT_TRUE(started.ok) << started.error.message;
    EXPECT_EQ(started.input_channels, 2u);
    EXPECT_EQ(started.output_channels, 2u);
    EXPECT_EQ(adapter->audioInfo().input_buses, c.buses_while_live);
    Stereo in, out;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      in.l[i] = 0.25f * static_cast<float>(i % 7) - 0.5f;
      in.r[i] = 0.125f;
    }
    // Twice, so a side-chain buffer left over from the first block would show in the second.
    for (int block = 0; block < 2; ++block) {
      ASSERT_TRUE(adapter->live_process(in.in, out.out, kFrames, nullptr, 0));
      EXPECT_EQ(out.l, in.l);
      EXPECT_EQ(out.r, in.r);
    }
    adapter->live_stop();
  }
}

}  // namespace
