// What the audio thread does with plug-ins that fail or misbehave, on a real engine process with the
// in-tree CLAP test plug-ins.
#include <cmath>

#include "block_layout.h"
#include "engine_session.h"

namespace velt::engine_test {
namespace {

namespace blk = velt::block;
using FailingPlugins = EngineTest;

void fill_half(SharedBlock& block) {
  fill_source(block, 0, 64, [](auto, auto) { return 0.5f; });
}

std::vector<Json> failure_events(const std::vector<Json>& events) { return named(events, "slot-process-failed"); }

const Json kFailed2 = {{"event", "slot-process-failed"}, {"slot", 2}};

TEST_F(FailingPlugins, AFailingSlotSilencesEveryPeriodAndIsReportedOnceEvenAcrossANewPrepare) {
  const std::string gain = test_plugin("stereo_gain.clap");
  SharedBlock block = prepareBlock();
  addSlot(1, gain);
  setGain(1, 0.5);
  addSlot(2, test_plugin("process_fails.clap"));
  fill_half(block);

  for (int period = 0; period < 3; ++period) {
    ASSERT_TRUE(block.run_period(64));
    EXPECT_EQ(block.status(), 2u);
    EXPECT_EQ(block.output(0)[0], 0.0f);
  }
  EXPECT_EQ(block.metric(blk::kMetricFlag2), 3u);
  auto reported = engine->wait_event("slot-process-failed");
  ASSERT_TRUE(reported);
  EXPECT_EQ(*reported, kFailed2);
  EXPECT_EQ(failure_events(eventsAfterTicks()), std::vector<Json>{});

  // A new prepare makes the slot live again; it fails again, silently for the app's event stream.
  SharedBlock second = prepareBlock();
  fill_half(second);
  for (int period = 0; period < 2; ++period) {
    ASSERT_TRUE(second.run_period(64));
    EXPECT_EQ(second.status(), 2u);
    EXPECT_EQ(second.output(1)[63], 0.0f);
  }
  EXPECT_EQ(failure_events(eventsAfterTicks()), std::vector<Json>{});

  // Bypassing the failed slot restores the sound, removing it too.
  exchange({{"cmd", "set-bypass"}, {"id", 2}, {"on", true}});
  ASSERT_TRUE(second.run_period(64));
  EXPECT_EQ(second.status(), 0u);
  EXPECT_EQ(second.output(0)[0], 0.25f);
  exchange({{"cmd", "set-bypass"}, {"id", 2}, {"on", false}});
  ASSERT_TRUE(second.run_period(64));
  EXPECT_EQ(second.status(), 2u);
  exchange({{"cmd", "remove-slot"}, {"id", 2}});
  ASSERT_TRUE(second.run_period(64));
  EXPECT_EQ(second.status(), 0u);
  EXPECT_EQ(second.output(0)[0], 0.25f);
}

TEST_F(FailingPlugins, AFailingSlotOnAnotherSourceSilencesTheWholeOutput) {
  SharedBlock block = prepareBlock();
  addSlot(2, test_plugin("process_fails.clap"), 4);
  fill_half(block);
  ASSERT_TRUE(block.run_period(64, 1));
  EXPECT_EQ(block.status(), 0u) << "source 4 offers nothing, so its chain does not run";
  ASSERT_TRUE(block.run_period(64, std::uint64_t{1} << 4));
  EXPECT_EQ(block.status(), 2u);
  EXPECT_EQ(block.output(0)[0], 0.0f);
  EXPECT_EQ(engine->wait_event("slot-process-failed").value_or(Json()), kFailed2);
}

TEST_F(FailingPlugins, ABypassedFailingSlotIsNeverCalled) {
  SharedBlock block = prepareBlock();
  addSlot(2, test_plugin("process_fails.clap"));
  exchange({{"cmd", "set-bypass"}, {"id", 2}, {"on", true}});
  fill_half(block);
  ASSERT_TRUE(block.run_period(64));
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(block.output(0)[0], 0.5f);
  EXPECT_EQ(failure_events(eventsAfterTicks()), std::vector<Json>{});
}

TEST_F(FailingPlugins, AZeroFramePeriodCallsNoPlugin) {
  SharedBlock block = prepareBlock();
  addSlot(2, test_plugin("process_fails.clap"));
  ASSERT_TRUE(block.run_period(0));
  EXPECT_EQ(block.status(), 2u);
  EXPECT_EQ(failure_events(eventsAfterTicks()), std::vector<Json>{}) << "the plug-in was not called";
  ASSERT_TRUE(block.run_period(64));
  EXPECT_EQ(engine->wait_event("slot-process-failed").value_or(Json()), kFailed2);
}

TEST_F(FailingPlugins, NonFiniteOutputGivesStatusFourAndSilenceAndThePluginRunsAgain) {
  SharedBlock block = prepareBlock();
  addSlot(1, test_plugin("nan_writer.clap"));
  fill_half(block);
  poison_output(block, 9.0f);
  ASSERT_TRUE(block.run_period(64));
  EXPECT_EQ(block.status(), 4u);
  EXPECT_EQ(block.output(0)[0], 0.0f);
  EXPECT_EQ(block.output(1)[63], 0.0f);
  const std::uint64_t first_bad = block.metric(blk::kMetricLastBadNs);
  EXPECT_GT(first_bad, 0u);
  EXPECT_EQ(block.metric(blk::kMetricFlag2), 0u);

  ASSERT_TRUE(block.run_period(64));
  EXPECT_EQ(block.status(), 4u) << "not marked failed: called again and non-finite again";
  EXPECT_GT(block.metric(blk::kMetricLastBadNs), first_bad);
  EXPECT_EQ(failure_events(eventsAfterTicks()), std::vector<Json>{});

  exchange({{"cmd", "set-bypass"}, {"id", 1}, {"on", true}});
  ASSERT_TRUE(block.run_period(64));
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(block.output(0)[0], 0.5f);
}

// A period whose input holds a NaN is flagged and silent, but the plug-ins never see the NaN. Real
// ones would otherwise hide it or hand it on late: the limiter's look-ahead delays it into later
// periods, the multiband compressor swallows it and the period went unflagged.
TEST_F(FailingPlugins, NonFiniteInputIsSilencedBeforeThePluginsAndFlagged) {
  for (const std::string name : {"ZaMaximX2.clap", "ZaMaximX2.vst3", "ZaMultiCompX2.clap"}) {
    SCOPED_TRACE(name);
    const std::string path = real_plugin(name);
    ASSERT_FALSE(path.empty());
    SharedBlock block = prepareBlock();
    addSlot(1, path);
    fill_source(block, 0, 64, [](auto c, auto f) { return f >= 5 ? std::nanf("") : 0.25f; });
    ASSERT_TRUE(block.run_period(64));
    EXPECT_EQ(block.status(), 4u);
    EXPECT_EQ(block.output(0)[0], 0.0f);
    fill_source(block, 0, 64, [](auto, auto) { return 0.25f; });
    for (int period = 0; period < 20; ++period) {
      ASSERT_TRUE(block.run_period(64));
      ASSERT_EQ(block.status(), 0u) << "period " << period << " after the NaN";
    }
    exchange({{"cmd", "remove-slot"}, {"id", 1}});
  }
}

// A plug-in whose output stays non-finite is reset after eight periods in a row, and that is
// reported once; a plug-in that a reset does not mend is not reset again.
TEST_F(FailingPlugins, ASlotWhoseOutputStaysNonFiniteIsResetOnce) {
  struct Case {
    std::string plugin;
    bool mended;
  };
  const std::string unit = std::string(VELT_TEST_AU_HOME) + "/Library/Audio/Plug-Ins/Components/NanUntilReset.component";
  for (const Case& c : {Case{test_plugin("nan_until_reset.clap"), true}, Case{test_plugin("nan_until_restart.vst3"), true},
                        Case{unit, true}, Case{test_plugin("nan_writer.clap"), false}}) {
    SCOPED_TRACE(c.plugin);
    SharedBlock block = prepareBlock();
    addSlot(1, c.plugin);
    fill_half(block);
    for (int period = 0; period < 8; ++period) {
      ASSERT_TRUE(block.run_period(64));
      EXPECT_EQ(block.status(), 4u) << "period " << period;
    }
    EXPECT_EQ(engine->wait_event("slot-reset").value_or(Json()), Json({{"event", "slot-reset"}, {"slot", 1}}));
    for (int period = 0; period < 10; ++period) {
      ASSERT_TRUE(block.run_period(64));
      EXPECT_EQ(block.status(), c.mended ? 0u : 4u) << "period " << period << " after the reset";
    }
    if (c.mended) {
      EXPECT_EQ(block.output(1)[63], 0.5f);
    }
    EXPECT_EQ(named(eventsAfterTicks(), "slot-reset"), std::vector<Json>{});
    exchange({{"cmd", "remove-slot"}, {"id", 1}});
  }
}

}  // namespace
}  // namespace velt::engine_test
