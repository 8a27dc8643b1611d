// The audio thread of a real engine process, seen from the app's side of the shared block: mixing
// of the sources, the frame count checks, the handshake and the metric words. No plug-ins here.
#include <bit>
#include <cerrno>
#include <limits>

#include "block_layout.h"
#include "shim.h"
#include "engine_session.h"

namespace velt::engine_test {
namespace {

namespace blk = velt::block;
using AudioCycle = EngineTest;

float left_ramp(std::uint32_t c, std::uint32_t f) { return c == 0 ? 0.001f * f : -0.002f * f; }

TEST_F(AudioCycle, AnEmptyChainCopiesSourceZeroAndWritesOnlyThePeriodsFrames) {
  SharedBlock block = prepareBlock(48000, 256);
  fill_source(block, 0, 256, left_ramp);
  poison_output(block, 9.0f);
  ASSERT_TRUE(block.run_period(100));
  EXPECT_EQ(block.status(), 0u);
  for (std::uint32_t c = 0; c < 2; ++c) {
    for (std::uint32_t f = 0; f < 100; ++f) ASSERT_EQ(block.output(c)[f], left_ramp(c, f)) << c << "/" << f;
    EXPECT_EQ(block.output(c)[100], 9.0f) << "frames beyond the period are not written";
  }
}

TEST_F(AudioCycle, MixesSourceZeroWithTheSourcesOfTheMaskOnly) {
  SharedBlock block = prepareBlock(48000, 128);
  fill_source(block, 0, 128, [](auto c, auto f) { return 0.5f; });
  fill_source(block, 3, 128, [](auto c, auto f) { return c == 0 ? 0.25f : -0.125f; });
  fill_source(block, 5, 128, [](auto c, auto f) { return 100.0f; });  // not in the mask
  // Bit 0 is not consulted: source 0 is always mixed, with or without it.
  for (std::uint64_t mask : {std::uint64_t{1} << 3, (std::uint64_t{1} << 3) | 1}) {
    ASSERT_TRUE(block.run_period(128, mask));
    EXPECT_EQ(block.status(), 0u);
    EXPECT_EQ(block.output(0)[0], 0.75f);
    EXPECT_EQ(block.output(1)[127], 0.375f);
  }
  ASSERT_TRUE(block.run_period(128, std::uint64_t{1} << 31 | std::uint64_t{1} << 5));
  EXPECT_EQ(block.output(0)[0], 100.5f) << "sources 5 and 31 (silent) are mixed";
  ASSERT_TRUE(block.run_period(128, std::uint64_t{1} << 32 | std::uint64_t{1} << 63));
  EXPECT_EQ(block.output(0)[0], 0.5f) << "bits beyond the last source name no source";
}

// One infinite or not-a-number sample anywhere a source's period holds it (first frame, inside, the
// last frames of a count that is not a multiple of four, either channel, source 0 or another one) makes
// the period silent with status 4; the largest finite numbers, denormals and negative zero pass.
TEST_F(AudioCycle, FlagsEveryNonFiniteSampleOfAnyPositionAndPassesFiniteExtremes) {
  struct Case {
    std::uint32_t source, channel, frame;
    float value;
    std::uint32_t status;
  };
  constexpr std::uint32_t kFrames = 127;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
  const Case cases[] = {
      {0, 0, 0, nan, 4},     {0, 1, 61, inf, 4},     {0, 0, 123, -inf, 4},  {0, 1, 124, nan, 4},
      {0, 0, 126, inf, 4},   {3, 1, 0, -inf, 4},     {3, 0, 126, nan, 4},   {3, 1, 125, inf, 4},
      {0, 0, 126, big, 0},   {0, 1, 0, -big, 0},     {0, 0, 64, tiny, 0},   {0, 1, 124, -0.0f, 0},
  };
  SharedBlock block = prepareBlock(48000, 256);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << " channel " << c.channel << " frame " << c.frame
                                    << " value " << c.value);
    for (std::uint32_t source : {0u, 3u}) fill_source(block, source, kFrames, [](auto, auto) { return 0.0f; });
    fill_source(block, c.source, kFrames, [&](auto channel, auto f) {
      return channel == c.channel && f == c.frame ? c.value : 0.0f;
    });
    poison_output(block, 9.0f);
    ASSERT_TRUE(block.run_period(kFrames, c.source == 0 ? 1 : std::uint64_t{1} << c.source));
    EXPECT_EQ(block.status(), c.status);
    const float expected = c.status == 0 ? c.value : 0.0f;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(block.output(c.channel)[c.frame]), std::bit_cast<std::uint32_t>(expected));
    EXPECT_EQ(block.output(1 - c.channel)[c.frame], 0.0f);
    EXPECT_EQ(block.output(c.channel)[kFrames], 9.0f) << "frames beyond the period are not written";
  }
}

TEST_F(AudioCycle, AZeroFrameCountGivesStatusTwoAndStillCompletesTheHandshake) {
  SharedBlock block = prepareBlock(48000, 256);
  poison_output(block, 9.0f);
  ASSERT_TRUE(block.run_period(0));
  EXPECT_EQ(block.state(), blk::kStateCompleted);
  EXPECT_EQ(block.status(), 2u);
  EXPECT_EQ(block.done_cycle(), 1u);
  EXPECT_EQ(block.output(0)[0], 9.0f) << "nothing to write for zero frames";
  EXPECT_EQ(block.metric(blk::kMetricFlag2), 1u);
}

TEST_F(AudioCycle, AFrameCountAboveMaxBlockGivesStatusTwoAndSilence) {
  SharedBlock block = prepareBlock(48000, 256);
  fill_source(block, 0, 512, [](auto, auto) { return 1.0f; });
  poison_output(block, 9.0f);
  ASSERT_TRUE(block.run_period(257));
  EXPECT_EQ(block.status(), 2u);
  EXPECT_EQ(block.output(0)[0], 0.0f);
  EXPECT_EQ(block.output(1)[255], 0.0f);
  EXPECT_EQ(block.output(1)[256], 9.0f) << "at most max block frames are written";
}

TEST_F(AudioCycle, WritesTheMetricWords) {
  SharedBlock block = prepareBlock(48000, 256, 128);
  ASSERT_TRUE(block.run_period(128));
  ASSERT_TRUE(block.run_period(128));

  EXPECT_EQ(block.metric(blk::kMetricPeriods), 2u);
  EXPECT_EQ(block.metric(blk::kMetricLastCycle), 2u);
  EXPECT_EQ(block.done_cycle(), 2u);
  EXPECT_EQ(block.metric(blk::kMetricLockBusy), 0u);
  EXPECT_EQ(block.metric(blk::kMetricFlag2), 0u);
  EXPECT_GE(block.metric(blk::kMetricMaxTimeNs), block.metric(blk::kMetricLastTimeNs));
  EXPECT_EQ(block.metric(blk::kMetricLastBadNs), 0u) << "no period had a status yet";
  EXPECT_EQ(block.metric(blk::kMetricPeriodNs), static_cast<std::uint64_t>(128.0 / 48000.0 * 1e9));
  // Real-time scheduling is granted (0) or refused with the error number.
  const std::uint64_t policy = block.metric(blk::kMetricRealtimeResult);
  EXPECT_TRUE(policy == 0 || policy == EPERM || policy == EINVAL) << policy;

  ASSERT_TRUE(block.run_period(0));
  EXPECT_EQ(block.metric(blk::kMetricPeriods), 3u);
  EXPECT_EQ(block.metric(blk::kMetricFlag2), 1u);
  EXPECT_GT(block.metric(blk::kMetricLastBadNs), 0u);

  // The engine leaves every other word alone.
  for (std::uint32_t index : {0u, 14u, 22u, 24u, 26u, 28u}) EXPECT_EQ(block.metric(index), 0u) << index;
}

TEST_F(AudioCycle, WaitsWhileTheStateWordIsNotTwo) {
  SharedBlock block = prepareBlock();
  auto* state = reinterpret_cast<std::uint64_t*>(block.base() + blk::kStateOffset);
  for (std::uint64_t other : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{5}, std::uint64_t{2} << 32}) {
    std::atomic_ref(*state).store(other);
    velt_wake_u64(state);
    EXPECT_FALSE(block.wait_completed(Millis(100))) << other;
    EXPECT_EQ(block.metric(blk::kMetricPeriods), 0u) << other;
  }
  ASSERT_TRUE(block.run_period(32));
  EXPECT_EQ(block.metric(blk::kMetricPeriods), 1u);
}

}  // namespace
}  // namespace velt::engine_test
