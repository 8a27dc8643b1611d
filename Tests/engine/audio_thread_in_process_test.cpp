// The audio thread run inside the test process on a block in ordinary memory, for what a separate
// engine process cannot show on demand: a period that finds chain_lock held by the main thread.
// Also the floating-point environment the plug-ins run in.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <cfenv>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "block_layout.h"
#include "host/audio_thread.h"
#include "host/shared_block.h"
#include "platform/fp_environment.h"
#include "shim.h"

namespace {

namespace blk = velt::block;
using velt::engine::AudioState;

// An audio thread serving a block in this process's memory.
class InProcessAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    block_.assign(blk::kSize / 8, 0);
    audio_.block = base();
    audio_.rate = 48000;
    audio_.max_block = 128;
    audio_.period_frames = 128;
    audio_.scratch_a.allocate(128);
    audio_.scratch_b.allocate(128);
    audio_.mix.allocate(128);
    audio_.running.store(true);
    thread_ = std::thread([this] { velt::engine::run_audio_thread(audio_); });
  }
  void TearDown() override {
    audio_.running.store(false);
    velt_wake_u64(state());
    thread_.join();
  }

  std::uint8_t* base() { return reinterpret_cast<std::uint8_t*>(block_.data()); }
  std::uint64_t* state() { return velt::engine::state_word(base()); }
  std::uint64_t metric(std::uint32_t i) { return velt::engine::metrics(base())[i]; }

  // Offers one period of `frames` and waits until the engine side completes it.
  std::uint32_t runPeriod(std::uint32_t frames) {
    *velt::engine::block_u32(base(), blk::kFramesOffset) = frames;
    std::atomic_ref(*velt::engine::block_u64(base(), blk::kCycleOffset)).store(++cycle_);
    std::atomic_ref(*state()).store(blk::kStateOffered, std::memory_order_release);
    velt_wake_u64(state());
    for (std::uint64_t seen; (seen = std::atomic_ref(*state()).load()) != blk::kStateCompleted;)
      velt_wait_u64(state(), seen, 0);
    return *velt::engine::block_u32(base(), blk::kStatusOffset);
  }

  std::vector<std::uint64_t> block_;  // 8-byte aligned
  AudioState audio_;
  std::thread thread_;
  std::uint64_t cycle_ = 0;
};

TEST_F(InProcessAudio, APeriodThatFindsTheChainLockHeldIsSilentWithStatusOne) {
  float* source0 = velt::engine::input_channel(base(), 0, 0);
  for (int f = 0; f < 128; ++f) source0[f] = 0.5f;

  audio_.chain_lock.lock();
  EXPECT_EQ(runPeriod(64), 1u);
  EXPECT_EQ(velt::engine::output_channel(base(), 0)[0], 0.0f);
  EXPECT_EQ(metric(blk::kMetricLockBusy), 1u);
  EXPECT_EQ(metric(blk::kMetricFlag2), 0u);
  EXPECT_GT(metric(blk::kMetricLastBadNs), 0u);

  EXPECT_EQ(runPeriod(0), 1u | 2u) << "both flags when the frame count is out of range too";
  EXPECT_EQ(metric(blk::kMetricLockBusy), 2u);
  EXPECT_EQ(metric(blk::kMetricFlag2), 1u);
  audio_.chain_lock.unlock();

  EXPECT_EQ(runPeriod(64), 0u);
  EXPECT_EQ(velt::engine::output_channel(base(), 0)[0], 0.5f);
  EXPECT_EQ(metric(blk::kMetricPeriods), 3u);
}

TEST_F(InProcessAudio, TheLockIsFreeAgainAfterEveryPeriod) {
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(runPeriod(32), 0u);
    ASSERT_TRUE(audio_.chain_lock.try_lock()) << "period " << i;
    audio_.chain_lock.unlock();
  }
}

TEST(FloatingPointEnvironment, PluginsRunWithDenormalsFlushedAndTheCallersEnvironmentComesBack) {
  constexpr unsigned kFtzDaz = 0x8040;
  constexpr unsigned kSseRounding = 0x6000;
  // Whatever rounding the caller set, plug-ins round to nearest with denormals flushed, and the
  // caller's own settings, x87 and SSE, are back afterwards.
  for (const int caller_rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(caller_rounding);
    ASSERT_EQ(std::fesetround(caller_rounding), 0);
    const unsigned before = _mm_getcsr();
    volatile float tiny = std::numeric_limits<float>::min();
    {
      velt::platform::DenormalsFlushedScope scope;
      EXPECT_EQ(_mm_getcsr() & kFtzDaz, kFtzDaz);
      EXPECT_EQ(_mm_getcsr() & kSseRounding, 0u) << "SSE rounds to nearest";
      EXPECT_EQ(std::fegetround(), FE_TONEAREST) << "x87 rounds to nearest";
      volatile float denormal_result = tiny * 0.5f;
      EXPECT_EQ(denormal_result, 0.0f);
    }
    EXPECT_EQ(_mm_getcsr(), before);
    EXPECT_EQ(std::fegetround(), caller_rounding);
    volatile float kept = tiny * 0.5f;
    EXPECT_GT(kept, 0.0f);
  }
  std::fesetround(FE_TONEAREST);
}

}  // namespace
