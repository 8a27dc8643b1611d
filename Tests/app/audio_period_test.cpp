// The period on its own, against a real shared block and an engine played by a thread of this test:
// the engine's output when it answers in time, the dry mix when there is no engine, when it misses
// the deadline or silences a period, and never an offer on top of a period the engine still holds.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_period.h"
#include "block_layout.h"
#include "shim.h"

namespace velt::app {
namespace {

constexpr std::uint32_t kFrames = 64;
// A rate that gives the engine 50 ms of each period, so the test's threads meet it on a busy machine.
constexpr std::uint32_t kRate = 960;

// A source's two channels and the two outputs of one period.
struct Buffers {
  std::vector<float> in[block::kSources][2];
  std::vector<float> out[2] = {std::vector<float>(kFrames, -1.0f), std::vector<float>(kFrames, -1.0f)};
  PeriodBuffers view(std::initializer_list<std::uint32_t> sources) {
    PeriodBuffers b;
    b.frames = kFrames;
    for (std::uint32_t s : sources) {
      for (int c = 0; c < 2; ++c) {
        in[s][c].assign(kFrames, 0.0f);
        for (std::uint32_t f = 0; f < kFrames; ++f) in[s][c][f] = 0.01f * static_cast<float>(s + 1) + 0.001f * c;
        b.inputs[s][c] = in[s][c].data();
      }
    }
    b.outputs = {out[0].data(), out[1].data()};
    return b;
  }
};

// Plays the engine: claims offered periods, writes 10 x source 0 + 100 x source 1 to the output and
// completes them with `status`, after `delay`.
class FakeEngine {
 public:
  FakeEngine(client::SharedBlock& block, std::chrono::microseconds delay, std::uint32_t status = 0)
      : block_(block), delay_(delay), status_(status), thread_([this] { serve(); }) {}
  ~FakeEngine() {
    running_ = false;
    thread_.join();
  }
  int claimed() const { return claimed_; }

 private:
  void serve() {
    auto* word = reinterpret_cast<std::uint64_t*>(block_.base() + block::kStateOffset);
    std::atomic_ref<std::uint64_t> state(*word);
    while (running_) {
      std::uint64_t seen = block::kStateOffered;
      if (!state.compare_exchange_strong(seen, block::kStateClaimed)) {
        velt_wait_u64(word, seen, 1'000'000);
        continue;
      }
      ++claimed_;
      std::this_thread::sleep_for(delay_);
      const auto frames = *reinterpret_cast<std::uint32_t*>(block_.base() + block::kFramesOffset);
      const auto mask = *reinterpret_cast<std::uint64_t*>(block_.base() + block::kSourceMaskOffset);
      for (std::uint32_t c = 0; c < 2; ++c) {
        auto* out = reinterpret_cast<float*>(block_.base() + block::output_offset(c));
        for (std::uint32_t f = 0; f < frames; ++f)
          out[f] = 10 * block_.input(0, c)[f] + ((mask & 2) ? 100 * block_.input(1, c)[f] : 0.0f);
      }
      *reinterpret_cast<std::uint32_t*>(block_.base() + block::kStatusOffset) = status_;
      std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(block_.base() + block::kDoneCycleOffset))
          .store(*reinterpret_cast<std::uint64_t*>(block_.base() + block::kCycleOffset));
      state.store(block::kStateCompleted);
      velt_wake_u64(word);
    }
  }
  client::SharedBlock& block_;
  std::chrono::microseconds delay_;
  std::uint32_t status_;
  std::atomic<bool> running_{true};
  std::atomic<int> claimed_{0};
  std::thread thread_;
};

TEST(AudioPeriod, WithoutAnEngineThePeriodPlaysTheSourcesMixed) {
  AudioPeriod period;
  Buffers buffers;
  period.run_RT(buffers.view({0, 3}));
  EXPECT_FLOAT_EQ(buffers.out[0][5], 0.01f + 0.04f);
  EXPECT_FLOAT_EQ(buffers.out[1][5], 0.011f + 0.041f);
  const PeriodCounts counts = period.counts();
  EXPECT_EQ(counts.periods, 1u);
  EXPECT_EQ(counts.dry, 1u);
  EXPECT_EQ(counts.missed, 0u);
}

TEST(AudioPeriod, TheDryMixSilencesSamplesThatAreNotFinite) {
  AudioPeriod period;
  Buffers buffers;
  PeriodBuffers view = buffers.view({0});
  buffers.in[0][0][7] = std::numeric_limits<float>::quiet_NaN();
  buffers.in[0][1][8] = std::numeric_limits<float>::infinity();
  period.run_RT(view);
  EXPECT_EQ(buffers.out[0][7], 0.0f);
  EXPECT_EQ(buffers.out[1][8], 0.0f);
}

TEST(AudioPeriod, AnEngineThatAnswersInTimeIsHeardWithEverySourceItWasGiven) {
  auto block = client::SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  FakeEngine engine(*block, std::chrono::microseconds(0));
  AudioPeriod period;
  period.attach(*block, kFrames, kRate);
  Buffers buffers;
  for (int i = 0; i < 20; ++i) period.run_RT(buffers.view({0, 1}));
  EXPECT_FLOAT_EQ(buffers.out[0][0], 10 * 0.01f + 100 * 0.02f);
  EXPECT_FLOAT_EQ(buffers.out[1][kFrames - 1], 10 * 0.011f + 100 * 0.021f);
  EXPECT_EQ(period.counts().processed, 20u);
  EXPECT_EQ(period.counts().dry, 0u);
  period.detach();
}

TEST(AudioPeriod, PeriodsOfAnotherSizeThanPreparedPlayDry) {
  auto block = client::SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  FakeEngine engine(*block, std::chrono::microseconds(0));
  AudioPeriod period;
  period.attach(*block, kFrames * 2, kRate);
  Buffers buffers;
  period.run_RT(buffers.view({0}));
  EXPECT_FLOAT_EQ(buffers.out[0][0], 0.01f);
  EXPECT_EQ(engine.claimed(), 0);
  period.detach();
}

TEST(AudioPeriod, APeriodTheEngineSilencedPlaysDry) {
  auto block = client::SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  FakeEngine engine(*block, std::chrono::microseconds(0), block::kStatusBadFramesOrSlotFailed);
  AudioPeriod period;
  period.attach(*block, kFrames, kRate);
  Buffers buffers;
  period.run_RT(buffers.view({0}));
  EXPECT_FLOAT_EQ(buffers.out[0][0], 0.01f);
  EXPECT_EQ(period.counts().dry, 1u);
  EXPECT_EQ(period.counts().missed, 0u);
  period.detach();
}

// An engine that takes 200 ms misses the period, which plays dry, and the next one too, while the engine
// still holds the block; the periods after it are the engine's again.
TEST(AudioPeriod, AnEngineLateForTheDeadlineLeavesTheDrySoundAndIsNeverOfferedOnTop) {
  auto block = client::SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  AudioPeriod period;
  period.attach(*block, kFrames, kRate);
  Buffers buffers;
  {
    FakeEngine engine(*block, std::chrono::milliseconds(200));
    period.run_RT(buffers.view({0}));
    EXPECT_FLOAT_EQ(buffers.out[0][0], 0.01f);
    period.run_RT(buffers.view({0}));  // the engine still holds the first period
    EXPECT_FLOAT_EQ(buffers.out[0][0], 0.01f);
    EXPECT_EQ(period.counts().missed, 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(engine.claimed(), 1);
  }
  FakeEngine quick(*block, std::chrono::microseconds(0));
  period.run_RT(buffers.view({0}));
  EXPECT_FLOAT_EQ(buffers.out[0][0], 0.1f);
  EXPECT_EQ(period.counts().processed, 1u);
  period.detach();
}

// An engine that never claims: the offer is taken back at the deadline, so an engine that wakes up
// later finds nothing to claim.
TEST(AudioPeriod, AnOfferNobodyClaimedIsTakenBackAtTheDeadline) {
  auto block = client::SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  AudioPeriod period;
  period.attach(*block, kFrames, kRate);
  Buffers buffers;
  period.run_RT(buffers.view({0}));
  EXPECT_EQ(block->state(), client::SharedBlock::kStateWithdrawn);
  EXPECT_EQ(period.counts().missed, 1u);
  FakeEngine late(*block, std::chrono::microseconds(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(late.claimed(), 0);
  period.detach();
}

}  // namespace
}  // namespace velt::app
