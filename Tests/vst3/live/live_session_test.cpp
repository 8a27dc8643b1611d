// Live processing through the test plug-ins: bus layouts and their fallbacks, preparation failures,
// what each block carries (audio, silence flags, notes, parameter edits, project time), stopping,
// latency and parameter edits while playing.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>

#include "probed_plugin.h"
#include "vst3/vst3_impl.h"

namespace {

using velt_live_test::ProbedPlugin;
using velt_live_test::StereoBlock;
using velt_test::VstProbe;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kMaxBlock = 256;

// ---- layouts ----

struct LayoutCase {
  std::string name;
  std::string bundle;
  void (*knobs)(VstProbe&);
  std::uint32_t input_channels;
  std::uint32_t output_channels;
  std::int32_t buses_in;
  std::int32_t buses_out;
};

class LiveLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LiveLayout, PreparesTheChannelCountsThePluginSettledOn) {
  const LayoutCase& c = GetParam();
  ProbedPlugin plugin(c.bundle);
  ASSERT_TRUE(plugin.resident());
  if (c.knobs != nullptr) c.knobs(plugin.probe());
  ASSERT_TRUE(plugin.load());
  const mosk::LiveStartResult started = plugin.adapter->live_prepare(kRate, kMaxBlock);
  ASSERT_TRUE(started.ok) << started.error.message;
  EXPECT_EQ(started.input_channels, c.input_channels);
  EXPECT_EQ(started.output_channels, c.output_channels);

  StereoBlock block(64);
  EXPECT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 64, nullptr, 0));
  const VstProbe& p = plugin.probe();
  EXPECT_EQ(p.last_num_inputs, c.buses_in);
  EXPECT_EQ(p.last_num_outputs, c.buses_out);
  EXPECT_EQ(p.last_input_channels[0], c.buses_in > 0 ? static_cast<std::int32_t>(c.input_channels) : 0);
  EXPECT_EQ(p.last_output_channels[0], static_cast<std::int32_t>(c.output_channels));
  plugin.adapter->live_stop();
}

INSTANTIATE_TEST_SUITE_P(
    Vst3Live, LiveLayout,
    ::testing::Values(
        LayoutCase{"StereoEffect", "test_effect", nullptr, 2, 2, 1, 1},
        // The arrangement cannot be read for input bus 0: the bus description's count stands.
        LayoutCase{"ArrangementFailsBusInfoCounts", "test_effect",
                   [](VstProbe& p) {
                     p.arrangement_fails_input0 = true;
                     p.accepts_arrangements = false;
                     p.input_channels[0] = 1;
                   },
                   1, 2, 1, 1},
        // The plug-in refuses stereo and keeps its mono layout.
        LayoutCase{"MonoPluginKeepsItsLayout", "test_effect",
                   [](VstProbe& p) {
                     p.accepts_arrangements = false;
                     p.input_channels[0] = 1;
                     p.output_channels[0] = 1;
                   },
                   1, 1, 1, 1},
        LayoutCase{"NoInputBus", "test_effect", [](VstProbe& p) { p.audio_inputs = 0; }, 0, 2, 0, 1},
        LayoutCase{"TwoOutputBuses", "two_outputs", nullptr, 2, 2, 1, 2},
        LayoutCase{"SideChainInput", "side_chain", nullptr, 2, 2, 2, 1}),
    [](const auto& info) { return info.param.name; });

TEST(Vst3Live, SecondOutputBusGetsTwoZeroedBuffersOfItsOwn) {
  ProbedPlugin plugin("two_outputs");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  const mosk::Vst3Adapter::Impl& impl = plugin.adapter->impl();
  ASSERT_EQ(impl.output_buffers.size(), 2u);
  EXPECT_EQ(impl.output_buffers[1].numChannels, 2);
  ASSERT_EQ(impl.channels.scratch.size(), 2u);
  for (const std::vector<float>& buffer : impl.channels.scratch) {
    EXPECT_EQ(buffer.size(), kMaxBlock);
    for (float sample : buffer) ASSERT_EQ(sample, 0.0f);
  }
  EXPECT_EQ(impl.channels.outputs[1][0], impl.channels.scratch[0].data());
  EXPECT_EQ(impl.channels.outputs[1][1], impl.channels.scratch[1].data());
  plugin.adapter->live_stop();
}

TEST(Vst3Live, SideChainBusArrivesAsZeroedChannelsFlaggedSilentInEveryBlock) {
  ProbedPlugin plugin("side_chain");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  StereoBlock block(128);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 128, nullptr, 0));
    EXPECT_EQ(plugin.probe().last_input_silence[0], 0u);
    EXPECT_EQ(plugin.probe().last_input_silence[1], 3u);
    EXPECT_TRUE(plugin.probe().last_aux_inputs_zero);
    // A plug-in that clears the flags does not carry that into the next block.
    plugin.adapter->impl().input_buffers[1].silenceFlags = 0;
  }
  plugin.adapter->live_stop();
}

// ---- preparation ----

struct PrepareFailureCase {
  std::string name;
  void (*knobs)(VstProbe&);
  std::string message;
};

class LivePrepareFailure : public ::testing::TestWithParam<PrepareFailureCase> {};

TEST_P(LivePrepareFailure, RefusesWithItsMessageAndStaysNotLive) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  GetParam().knobs(plugin.probe());
  ASSERT_TRUE(plugin.load());
  const mosk::LiveStartResult started = plugin.adapter->live_prepare(kRate, kMaxBlock);
  EXPECT_FALSE(started.ok);
  EXPECT_EQ(started.error.code, mosk::ExitCode::RENDER_FAILED);
  EXPECT_EQ(started.error.message, GetParam().message);
  EXPECT_TRUE(started.error.hint.empty());
  StereoBlock block(32);
  EXPECT_FALSE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  EXPECT_EQ(plugin.probe().process_calls, 0);
  EXPECT_EQ(plugin.adapter->live_latency(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Vst3Live, LivePrepareFailure,
    ::testing::Values(
        PrepareFailureCase{"NoOutputBus", [](VstProbe& p) { p.audio_outputs = 0; },
                           "Plugin exposes no output audio bus."},
        PrepareFailureCase{"MainOutputWithoutChannels",
                           [](VstProbe& p) {
                             p.accepts_arrangements = false;
                             p.output_channels[0] = 0;
                           },
                           "The main output bus reports zero channels."},
        PrepareFailureCase{"SetupRefused", [](VstProbe& p) { p.setup_processing_result = Steinberg::kResultFalse; },
                           "IAudioProcessor::setupProcessing() failed for the live session."},
        PrepareFailureCase{"ActivationRefused", [](VstProbe& p) { p.set_active_result = Steinberg::kResultFalse; },
                           "IComponent::setActive(true) failed for the live session."}),
    [](const auto& info) { return info.param.name; });

TEST(Vst3Live, AnAdapterWithoutAPluginHasNothingToProcessOrControl) {
  mosk::Vst3Adapter adapter;
  const mosk::LiveStartResult started = adapter.live_prepare(kRate, kMaxBlock);
  EXPECT_FALSE(started.ok);
  EXPECT_EQ(started.error.message, "Plugin exposes no IAudioProcessor; nothing to process live.");
  const std::optional<mosk::Error> set = adapter.live_set_parameter("0", 0.5);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->code, mosk::ExitCode::PLUGIN_STATE_FAILED);
  EXPECT_EQ(set->message, "No VST3 controller.");
  EXPECT_FALSE(adapter.live_latency_changed());
}

TEST(Vst3Live, SetsUpRealtimeProcessingActivatesBusesAndStartsProcessing) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  plugin.probe().event_inputs = 1;
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(44100, 512).ok);
  const VstProbe& p = plugin.probe();
  EXPECT_EQ(p.last_setup_mode, Steinberg::Vst::kRealtime);
  EXPECT_EQ(p.last_setup_max_samples, 512);
  EXPECT_EQ(p.last_setup_rate, 44100.0);
  EXPECT_EQ(p.activated_audio_inputs, 1);
  EXPECT_EQ(p.activated_audio_outputs, 1);
  EXPECT_EQ(p.activated_event_inputs, 1);
  EXPECT_EQ(p.set_active_true_calls, 1);
  EXPECT_EQ(p.set_processing_true_calls, 1);
  plugin.adapter->live_stop();
  EXPECT_EQ(p.set_processing_false_calls, 1);
  EXPECT_EQ(p.set_active_false_calls, 1);
  // Stopping twice does nothing more; a stopped adapter processes nothing and has no latency.
  plugin.adapter->live_stop();
  EXPECT_EQ(p.set_active_false_calls, 1);
  StereoBlock block(32);
  EXPECT_FALSE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  EXPECT_EQ(plugin.adapter->live_latency(), 0.0);
  // A new preparation after the stop plays again from project time 0.
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  EXPECT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  EXPECT_EQ(p.last_project_time, 0);
  plugin.adapter->live_stop();
}

// ---- blocks ----

TEST(Vst3Live, PassesTheEngineChannelsOnBus0AndCountsProjectTime) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  StereoBlock block(200);
  for (std::int64_t expected_time : {0, 200, 400}) {
    ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 200, nullptr, 0));
    EXPECT_EQ(plugin.probe().last_project_time, expected_time);
  }
  EXPECT_EQ(block.out_left, block.left);
  EXPECT_EQ(block.out_right, block.right);
  const VstProbe& p = plugin.probe();
  EXPECT_TRUE(p.last_has_context);
  EXPECT_EQ(p.last_context_rate, 48000.0);
  EXPECT_EQ(p.last_num_samples, 200);
  EXPECT_EQ(p.last_process_mode, Steinberg::Vst::kRealtime);
  EXPECT_FALSE(p.last_changes_null);
  EXPECT_EQ(p.last_change_count, 0);
  EXPECT_TRUE(p.last_events_null);
  EXPECT_FALSE(p.last_output_changes_null);  // somewhere to report meters, never read
  plugin.adapter->live_stop();
}

TEST(Vst3Live, ProjectTimeAdvancesEvenWhenTheProcessorRefusesABlock) {
  ProbedPlugin plugin("failing_process");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  StereoBlock block(64);
  EXPECT_FALSE(plugin.adapter->live_process(block.inputs(), block.outputs(), 64, nullptr, 0));
  EXPECT_FALSE(plugin.adapter->live_process(block.inputs(), block.outputs(), 64, nullptr, 0));
  EXPECT_EQ(plugin.probe().last_project_time, 64);
  EXPECT_EQ(plugin.adapter->impl().sample_position, 128);
  plugin.adapter->live_stop();
}

struct NoteCase {
  std::string name;
  std::vector<mosk::LiveMidiEvent> midi;
  std::vector<velt_test::ProbeEvent> expected;  // type, channel, pitch, velocity, note id, offset
};

class LiveNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(LiveNotes, ReachTheProcessorAsNoteEventsAtTheBlockStart) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  plugin.probe().event_inputs = 1;
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  StereoBlock block(32);
  const NoteCase& c = GetParam();
  ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, c.midi.data(),
                                           static_cast<std::uint32_t>(c.midi.size())));
  const VstProbe& p = plugin.probe();
  EXPECT_EQ(p.last_events_null, c.expected.empty());
  ASSERT_EQ(p.last_event_count, static_cast<std::int32_t>(c.expected.size()));
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(p.last_events[i].type, c.expected[i].type) << i;
    EXPECT_EQ(p.last_events[i].channel, c.expected[i].channel) << i;
    EXPECT_EQ(p.last_events[i].pitch, c.expected[i].pitch) << i;
    EXPECT_FLOAT_EQ(p.last_events[i].velocity, c.expected[i].velocity) << i;
    EXPECT_EQ(p.last_events[i].note_id, -1) << i;
    EXPECT_EQ(p.last_events[i].sample_offset, 0) << i;
  }
  plugin.adapter->live_stop();
}

constexpr std::uint16_t kOn = Steinberg::Vst::Event::kNoteOnEvent;
constexpr std::uint16_t kOff = Steinberg::Vst::Event::kNoteOffEvent;

INSTANTIATE_TEST_SUITE_P(
    Vst3Live, LiveNotes,
    ::testing::Values(
        NoteCase{"NoteOn", {{0x93, 60, 127}}, {{kOn, 3, 60, 1.0f, -1, 0}}},
        NoteCase{"NoteOnVelocityZeroIsANoteOff", {{0x90, 64, 0}}, {{kOff, 0, 64, 0.0f, -1, 0}}},
        NoteCase{"NoteOffDropsItsReleaseVelocity", {{0x8F, 67, 90}}, {{kOff, 15, 67, 0.0f, -1, 0}}},
        NoteCase{"ControlChangeAloneGivesNoEventList", {{0xB0, 7, 100}}, {}},
        NoteCase{"OtherMessagesAreSkippedInOrder",
                 {{0x90, 60, 64}, {0xE0, 0, 64}, {0xC0, 5, 0}, {0x80, 60, 0}},
                 {{kOn, 0, 60, 64.0f / 127.0f, -1, 0}, {kOff, 0, 60, 0.0f, -1, 0}}}),
    [](const auto& info) { return info.param.name; });

// ---- parameter edits ----

TEST(Vst3Live, ThreeEditsOfOneParameterReachTheProcessorAsOnePointWithTheLastValue) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  StereoBlock block(32);
  for (double value : {0.1, 0.2, 0.3}) ASSERT_FALSE(plugin.adapter->live_set_parameter("0", value).has_value());
  EXPECT_EQ(plugin.probe().last_set_param_value, 0.3);  // the controller has it at once
  ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  const VstProbe& p = plugin.probe();
  ASSERT_EQ(p.last_change_count, 1);
  EXPECT_EQ(p.last_changes[0].id, 0u);
  EXPECT_EQ(p.last_changes[0].points, 1);
  EXPECT_EQ(p.last_changes[0].first_offset, 0);
  EXPECT_EQ(p.last_changes[0].last_value, 0.3);
  EXPECT_EQ(plugin.adapter->impl().applied_edits.load(), 3u);
  // Delivered once: the next block carries no change.
  ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  EXPECT_EQ(plugin.probe().last_change_count, 0);
  plugin.adapter->live_stop();
}

TEST(Vst3Live, Of1100EditsBetweenTwoBlocksTheFirst1024ArriveAndTheRestAreLost) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  for (int id = 0; id < 1100; ++id) {
    ASSERT_FALSE(plugin.adapter->live_set_parameter(std::to_string(id), 0.5).has_value());
  }
  StereoBlock block(32);
  ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  const VstProbe& p = plugin.probe();
  ASSERT_EQ(p.last_change_count, 1024);
  for (int i = 0; i < velt_test::kMaxProbeChanges; ++i) EXPECT_EQ(p.last_changes[i].id, static_cast<std::uint32_t>(i));
  ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  EXPECT_EQ(plugin.probe().last_change_count, 0);
  plugin.adapter->live_stop();
}

TEST(Vst3Live, EditsMadeBeforeTheSessionArriveInItsFirstBlock) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_FALSE(plugin.adapter->live_set_parameter("1", 0.5).has_value());
  ASSERT_TRUE(plugin.adapter->live_prepare(kRate, kMaxBlock).ok);
  StereoBlock block(32);
  ASSERT_TRUE(plugin.adapter->live_process(block.inputs(), block.outputs(), 32, nullptr, 0));
  ASSERT_EQ(plugin.probe().last_change_count, 1);
  EXPECT_EQ(plugin.probe().last_changes[0].id, 1u);
  EXPECT_EQ(plugin.probe().last_changes[0].last_value, 0.5);
  plugin.adapter->live_stop();
}

TEST(Vst3Live, ParameterIdTextIsReadUpToItsFirstNonDigit) {
  ProbedPlugin plugin("test_effect");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  struct Case {
    std::string text;
    std::uint32_t id;
  };
  for (const Case& c : {Case{"abc", 0}, Case{"12xy", 12}, Case{"", 0}, Case{"2", 2}, Case{"4294967295", 4294967295u}}) {
    plugin.probe().last_set_param_id = 777;
    ASSERT_FALSE(plugin.adapter->live_set_parameter(c.text, 0.25).has_value());
    EXPECT_EQ(plugin.probe().last_set_param_id, c.id) << c.text;
  }
}

// ---- latency ----

TEST(Vst3Live, LatencyIsTheProcessorsSampleCountOverTheRate) {
  ProbedPlugin plugin("latency");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  EXPECT_EQ(plugin.adapter->live_latency(), 0.0);
  ASSERT_TRUE(plugin.adapter->live_prepare(48000, kMaxBlock).ok);
  EXPECT_DOUBLE_EQ(plugin.adapter->live_latency(), 0.01);
  plugin.probe().latency_samples = 960;
  EXPECT_DOUBLE_EQ(plugin.adapter->live_latency(), 0.02);
  plugin.adapter->live_stop();
  EXPECT_EQ(plugin.adapter->live_latency(), 0.0);
}

TEST(Vst3Live, ALatencyChangeIsReportedOnceAndOnlyForTheLatencyFlag) {
  ProbedPlugin plugin("latency");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(48000, kMaxBlock).ok);
  EXPECT_FALSE(plugin.adapter->live_latency_changed());
  EXPECT_EQ(plugin.restart_component(Steinberg::Vst::kLatencyChanged | Steinberg::Vst::kReloadComponent),
            Steinberg::kResultOk);
  EXPECT_TRUE(plugin.adapter->live_latency_changed());
  EXPECT_FALSE(plugin.adapter->live_latency_changed());
  EXPECT_EQ(plugin.restart_component(Steinberg::Vst::kReloadComponent), Steinberg::kResultOk);
  EXPECT_FALSE(plugin.adapter->live_latency_changed());
  plugin.adapter->live_stop();
}

// A real limiter takes its look-ahead in process() and tells the host from a thread of its own tens of
// milliseconds later: an offline render is over by then. A sample count that moved is a change at once.
TEST(Vst3Live, ALatencyThatMovesWithoutNoticeIsReportedOnce) {
  ProbedPlugin plugin("latency");
  ASSERT_TRUE(plugin.resident());
  ASSERT_TRUE(plugin.load());
  ASSERT_TRUE(plugin.adapter->live_prepare(48000, kMaxBlock).ok);
  EXPECT_FALSE(plugin.adapter->live_latency_changed());
  plugin.probe().latency_samples = 960;
  EXPECT_TRUE(plugin.adapter->live_latency_changed());
  EXPECT_DOUBLE_EQ(plugin.adapter->live_latency(), 0.02);
  EXPECT_FALSE(plugin.adapter->live_latency_changed());
  // The notice that follows still counts: the engine reads the same latency again, which does no harm.
  EXPECT_EQ(plugin.restart_component(Steinberg::Vst::kLatencyChanged), Steinberg::kResultOk);
  EXPECT_TRUE(plugin.adapter->live_latency_changed());
  plugin.adapter->live_stop();
  plugin.probe().latency_samples = 480;
  EXPECT_FALSE(plugin.adapter->live_latency_changed()) << "no live session, no latency";
}

}  // namespace
