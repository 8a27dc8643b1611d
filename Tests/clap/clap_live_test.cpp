// Live processing: prepare, process with parameter changes and note input, stop, latency.
#include <gtest/gtest.h>

#include <cmath>

#include "probe_fixture.h"

namespace {

namespace clap = mosk::clap;
using clap_test::loaded;
using clap_test::ProbeTest;
using clap_test::ResidentModule;
using clap_test::StereoBlock;
using clap_test::test_plugin;
using mosk::LiveMidiEvent;

TEST(ClapLive, StereoGainPreparesTwoInTwoOutAndAppliesQueuedParameterChanges) {
  auto gain = loaded(test_plugin("stereo_gain.clap"));
  ASSERT_TRUE(gain);
  const mosk::LiveStartResult start = gain->live_prepare(48000, 256);
  ASSERT_TRUE(start.ok) << start.error.message;
  EXPECT_EQ(start.input_channels, 2u);
  EXPECT_EQ(start.output_channels, 2u);

  StereoBlock block(256);
  block.fill(0.5f);
  ASSERT_TRUE(block.process(*gain, 256));
  EXPECT_FLOAT_EQ(block.out[0][0], 0.5f);
  EXPECT_FLOAT_EQ(block.out[1][255], 0.5f);

  ASSERT_FALSE(gain->live_set_parameter("0", 0.25).has_value());  // plain 0.5
  ASSERT_TRUE(block.process(*gain, 128));
  EXPECT_FLOAT_EQ(block.out[0][0], 0.25f);
  gain->live_stop();
}

TEST(ClapLive, PrepareFailsWithTheReasonTheInstanceCannotGoLive) {
  struct Case {
    std::string path;
    std::string uid;
    std::string message;
  };
  for (const Case& c : {Case{test_plugin("trio.clap"), "", "No plugin instance is loaded."},
                        Case{test_plugin("load_failures.clap"), "velt.test.no-ports",
                             "Plugin has no audio ports; nothing to process live."},
                        Case{test_plugin("load_failures.clap"), "velt.test.no-outputs", "Plugin exposes no output audio port."},
                        Case{test_plugin("load_failures.clap"), "velt.test.activate-fails",
                             "plugin.activate() failed for the live session."}}) {
    auto adapter = loaded(c.path, c.uid);
    ASSERT_TRUE(adapter);
    const mosk::LiveStartResult start = adapter->live_prepare(48000, 64);
    EXPECT_FALSE(start.ok) << c.uid;
    EXPECT_EQ(start.error.code, mosk::ExitCode::RENDER_FAILED);
    EXPECT_EQ(start.error.message, c.message);
    EXPECT_EQ(start.input_channels + start.output_channels, 0u);
    StereoBlock block(64);
    EXPECT_FALSE(block.process(*adapter, 64));
    adapter->live_stop();  // nothing to stop
  }
  mosk::ClapAdapter empty;
  EXPECT_EQ(empty.live_prepare(48000, 64).error.message, "No plugin instance is loaded.");
}

TEST(ClapLive, ReportsTheChannelCountsOfPortZero) {
  struct Case {
    std::string file;
    std::uint32_t in;
    std::uint32_t out;
  };
  for (const Case& c : {Case{"mono_to_stereo.clap", 1, 2}, Case{"sidechain.clap", 2, 2}, Case{"stereo_gain.clap", 2, 2}}) {
    auto adapter = loaded(test_plugin(c.file));
    ASSERT_TRUE(adapter);
    const mosk::LiveStartResult start = adapter->live_prepare(44100, 128);
    ASSERT_TRUE(start.ok) << c.file;
    EXPECT_EQ(start.input_channels, c.in) << c.file;
    EXPECT_EQ(start.output_channels, c.out) << c.file;
    adapter->live_stop();
  }
}

TEST(ClapLive, ASideChainPortGetsSilentScratchChannels) {
  ResidentModule module(test_plugin("sidechain.clap"));
  auto seen = module.function<const testclap::SidechainSeen*()>("velt_sidechain_seen")();
  auto adapter = loaded(test_plugin("sidechain.clap"));
  ASSERT_TRUE(adapter);
  ASSERT_TRUE(adapter->live_prepare(48000, 512).ok);
  StereoBlock block(512);
  block.fill(0.75f);
  ASSERT_TRUE(block.process(*adapter, 512));
  EXPECT_EQ(seen->input_ports, 2u);
  EXPECT_EQ(seen->sidechain_channels, 2u);
  EXPECT_TRUE(seen->sidechain_tables_set);
  EXPECT_TRUE(seen->sidechain_silent);
  EXPECT_FLOAT_EQ(block.out[1][511], 0.75f);
  adapter->live_stop();
}

TEST(ClapLive, StartProcessingIsRetriedAfterItFails) {
  ResidentModule module(test_plugin("start_fails_once.clap"));
  auto attempts = module.function<int()>("velt_start_attempts");
  auto process_calls = module.function<int()>("velt_process_calls");
  auto adapter = loaded(test_plugin("start_fails_once.clap"));
  ASSERT_TRUE(adapter);
  ASSERT_TRUE(adapter->live_prepare(48000, 64).ok);
  StereoBlock block(64);
  EXPECT_FALSE(block.process(*adapter, 64));
  EXPECT_EQ(attempts(), 1);
  EXPECT_EQ(process_calls(), 0);
  EXPECT_TRUE(block.process(*adapter, 64));
  EXPECT_TRUE(block.process(*adapter, 64));
  EXPECT_EQ(attempts(), 2);
  EXPECT_EQ(process_calls(), 2);
  adapter->live_stop();
}

TEST(ClapLive, AnErrorStatusFailsTheBlockAndNonFiniteOutputIsLeftToTheEngine) {
  auto failing = loaded(test_plugin("process_fails.clap"));
  ASSERT_TRUE(failing);
  ASSERT_TRUE(failing->live_prepare(48000, 64).ok);
  StereoBlock block(64);
  EXPECT_FALSE(block.process(*failing, 64));
  failing->live_stop();

  auto nan = loaded(test_plugin("nan_writer.clap"));
  ASSERT_TRUE(nan);
  ASSERT_TRUE(nan->live_prepare(48000, 64).ok);
  EXPECT_TRUE(block.process(*nan, 64));
  EXPECT_TRUE(std::isnan(block.out[0][0]));
  nan->live_stop();
}

TEST(ClapLive, LatencyIsReportedInSecondsAndItsChangeIsSignalledOnce) {
  auto adapter = loaded(test_plugin("latency_reporter.clap"));
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->live_latency(), 0.0);  // not prepared
  ASSERT_TRUE(adapter->live_prepare(48000, 64).ok);
  EXPECT_DOUBLE_EQ(adapter->live_latency(), 512.0 / 48000.0);
  EXPECT_FALSE(adapter->live_latency_changed());

  StereoBlock block(64);
  ASSERT_TRUE(block.process(*adapter, 64));
  EXPECT_TRUE(adapter->live_latency_changed());
  EXPECT_FALSE(adapter->live_latency_changed());
  EXPECT_DOUBLE_EQ(adapter->live_latency(), 1024.0 / 48000.0);
  adapter->live_stop();
  EXPECT_EQ(adapter->live_latency(), 0.0);

  auto gain = loaded(test_plugin("stereo_gain.clap"));
  ASSERT_TRUE(gain);
  ASSERT_TRUE(gain->live_prepare(48000, 64).ok);
  EXPECT_EQ(gain->live_latency(), 0.0);  // no latency extension
  gain->live_stop();
}

TEST(ClapLive, SetParameterFailsForUnknownParametersAndReadsTheLeadingDigitsOfTheId) {
  auto trio = loaded(test_plugin("trio.clap"), "velt.test.trio.first");
  ASSERT_TRUE(trio);
  auto no_params = trio->live_set_parameter("0", 0.5);
  ASSERT_TRUE(no_params.has_value());
  EXPECT_EQ(no_params->message, "No CLAP parameters.");
  EXPECT_EQ(no_params->code, mosk::ExitCode::PLUGIN_STATE_FAILED);

  auto gain = loaded(test_plugin("stereo_gain.clap"));
  ASSERT_TRUE(gain);
  for (const char* id : {"1", "12", "4294967297"}) {  // 2^32 + 1 reads as 1
    auto unknown = gain->live_set_parameter(id, 0.5);
    ASSERT_TRUE(unknown.has_value()) << id;
    EXPECT_EQ(unknown->message, "Unknown parameter.");
  }
  // "0abc" is parameter 0; "" and text without digits read as 0 as well.
  EXPECT_FALSE(gain->live_set_parameter("0abc", 1.0).has_value());
  EXPECT_FALSE(gain->live_set_parameter("4294967296", 1.0).has_value());
  EXPECT_FALSE(gain->live_set_parameter("gain", 1.0).has_value());
}

using ClapLiveEvents = ProbeTest;

TEST_F(ClapLiveEvents, QueuedParameterChangesArriveInOrderAsPlainValuesBeforeNotes) {
  mosk::ClapAdapter& adapter = load();
  // Changes made while active wait in the queue for the next block.
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  for (int i = 0; i < 300; ++i) ASSERT_FALSE(adapter.live_set_parameter("7", i / 1000.0).has_value());
  EXPECT_EQ(record_->flush_calls, 0);
  StereoBlock block(64);
  const LiveMidiEvent note_on{0x91, 60, 127};
  ASSERT_TRUE(block.process(adapter, 64, &note_on, 1));

  ASSERT_EQ(record_->event_count, 257u);  // 256 changes (44 dropped) and the note
  for (std::uint32_t i = 0; i < 256; ++i) {
    const testclap::ProbeEvent& e = record_->events[i];
    ASSERT_EQ(e.type, clap::event_param_value) << i;
    EXPECT_EQ(e.size, 56u);
    EXPECT_EQ(e.time, 0u);
    EXPECT_EQ(e.space_id, clap::core_event_space_id);
    EXPECT_EQ(e.flags, 0u);
    EXPECT_EQ(e.param_id, 7u);
    EXPECT_EQ(e.cookie, cookie());
    EXPECT_EQ(e.note_id, -1);
    EXPECT_EQ(e.port_index, -1);
    EXPECT_EQ(e.channel, -1);
    EXPECT_EQ(e.key, -1);
    EXPECT_DOUBLE_EQ(e.value, -10.0 + 20.0 * (i / 1000.0));
  }
  EXPECT_EQ(record_->events[256].type, clap::event_note_on);

  ASSERT_TRUE(block.process(adapter, 64));
  EXPECT_EQ(record_->event_count, 0u);
  adapter.live_stop();
}

TEST_F(ClapLiveEvents, ParameterChangesAreNotClampedAndSurviveAStop) {
  mosk::ClapAdapter& adapter = load();
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  ASSERT_TRUE(block.process(adapter, 64));
  // Queued while active, stopped before a block took it.
  ASSERT_FALSE(adapter.live_set_parameter("7", 1.5).has_value());
  adapter.live_stop();
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  ASSERT_TRUE(block.process(adapter, 64));
  ASSERT_EQ(record_->event_count, 1u);
  EXPECT_DOUBLE_EQ(record_->events[0].value, 20.0);
  EXPECT_EQ(record_->steady_time, 0);  // a new prepare starts counting again
  adapter.live_stop();
}

// An inactive plug-in takes changes through flush on the main thread, at once: after the changes a
// stopped session left queued, so the last one set is the one that holds.
TEST_F(ClapLiveEvents, AChangeToAnInactivePlugInIsFlushedAtOnceAfterThoseStillQueued) {
  mosk::ClapAdapter& adapter = load();
  ASSERT_FALSE(adapter.live_set_parameter("7", 0.75).has_value());
  ASSERT_EQ(record_->flush_calls, 1);
  EXPECT_TRUE(record_->flush_saw_main_thread);
  ASSERT_EQ(record_->flush_event_count, 1u);
  EXPECT_EQ(record_->events[0].type, clap::event_param_value);
  EXPECT_EQ(record_->events[0].size, 56u);
  EXPECT_EQ(record_->events[0].param_id, 7u);
  EXPECT_EQ(record_->events[0].cookie, cookie());
  EXPECT_DOUBLE_EQ(record_->events[0].value, 5.0);

  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  for (double value : {0.25, 0.5}) ASSERT_FALSE(adapter.live_set_parameter("7", value).has_value());
  EXPECT_EQ(record_->flush_calls, 1);  // active: the changes wait for a block
  adapter.live_stop();
  ASSERT_FALSE(adapter.live_set_parameter("7", 1.0).has_value());
  ASSERT_EQ(record_->flush_calls, 2);
  ASSERT_EQ(record_->flush_event_count, 3u);
  const double plain[] = {-5.0, 0.0, 10.0};
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(record_->events[i].value, plain[i]) << i;

  // Nothing is left for the next session.
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  ASSERT_TRUE(block.process(adapter, 64));
  EXPECT_EQ(record_->event_count, 0u);
  adapter.live_stop();
}

TEST_F(ClapLiveEvents, NoteInputBecomesClapNoteEventsAndOtherMessagesAreDropped) {
  mosk::ClapAdapter& adapter = load();
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  const LiveMidiEvent events[] = {{0x93, 64, 100}, {0x93, 64, 0}, {0x85, 10, 77}, {0xB0, 7, 100}, {0xE0, 0, 64}};
  ASSERT_TRUE(block.process(adapter, 64, events, 5));
  ASSERT_EQ(record_->event_count, 3u);
  const testclap::ProbeEvent& on = record_->events[0];
  EXPECT_EQ(on.type, clap::event_note_on);
  EXPECT_EQ(on.size, 40u);
  EXPECT_EQ(on.note_id, -1);
  EXPECT_EQ(on.port_index, 0);
  EXPECT_EQ(on.channel, 3);
  EXPECT_EQ(on.key, 64);
  EXPECT_DOUBLE_EQ(on.velocity, 100.0 / 127.0);
  EXPECT_EQ(record_->events[1].type, clap::event_note_off);  // note-on with velocity 0
  EXPECT_EQ(record_->events[1].velocity, 0.0);
  EXPECT_EQ(record_->events[2].type, clap::event_note_off);
  EXPECT_EQ(record_->events[2].channel, 5);
  EXPECT_EQ(record_->events[2].key, 10);
  EXPECT_EQ(record_->events[2].velocity, 0.0);
  adapter.live_stop();
}

TEST_F(ClapLiveEvents, AMidiOnlyPluginGetsEveryMessageUnchanged) {
  mosk::ClapAdapter& adapter = load("velt.test.probe.midi");
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  const LiveMidiEvent events[] = {{0xB2, 7, 100}, {0x90, 60, 0}};
  ASSERT_TRUE(block.process(adapter, 64, events, 2));
  ASSERT_EQ(record_->event_count, 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const testclap::ProbeEvent& e = record_->events[i];
    EXPECT_EQ(e.type, clap::event_midi);
    EXPECT_EQ(e.size, 24u);
    EXPECT_EQ(e.port_index, 0);
    EXPECT_EQ(e.midi[0], events[i].status);
    EXPECT_EQ(e.midi[1], events[i].data1);
    EXPECT_EQ(e.midi[2], events[i].data2);
  }
  adapter.live_stop();
}

TEST_F(ClapLiveEvents, AtMost256NoteEventsAreDeliveredPerBlock) {
  mosk::ClapAdapter& adapter = load();
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  std::vector<LiveMidiEvent> notes(300, LiveMidiEvent{0x90, 60, 100});
  ASSERT_TRUE(block.process(adapter, 64, notes.data(), 300));
  EXPECT_EQ(record_->event_count, 256u);
  adapter.live_stop();
}

TEST_F(ClapLiveEvents, APluginWithoutInputPortsGetsNoInputBuffers) {
  mosk::ClapAdapter& adapter = load("velt.test.probe.no-input");
  const mosk::LiveStartResult start = adapter.live_prepare(48000, 64);
  ASSERT_TRUE(start.ok);
  EXPECT_EQ(start.input_channels, 0u);
  EXPECT_EQ(start.output_channels, 2u);
  StereoBlock block(64);
  ASSERT_TRUE(block.process(adapter, 64));
  EXPECT_TRUE(record_->audio_inputs_null);
  EXPECT_EQ(record_->audio_inputs_count, 0u);
  EXPECT_EQ(record_->audio_outputs_count, 1u);
  adapter.live_stop();
}

TEST_F(ClapLiveEvents, ASecondPrepareStopsTheRunningSessionFirst) {
  mosk::ClapAdapter& adapter = load();
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  ASSERT_TRUE(block.process(adapter, 64));
  ASSERT_TRUE(adapter.live_prepare(44100, 128).ok);
  EXPECT_EQ(record_->stop_processing_calls, 1);
  ASSERT_TRUE(block.process(adapter, 64));
  EXPECT_EQ(record_->steady_time, 0);
  adapter.live_stop();
  EXPECT_EQ(record_->stop_processing_calls, 2);
}

TEST_F(ClapLiveEvents, TheProcessRecordCarriesTheRunningSamplePositionAndNoTransport) {
  mosk::ClapAdapter& adapter = load();
  ASSERT_TRUE(adapter.live_prepare(48000, 128).ok);
  StereoBlock block(128);
  ASSERT_TRUE(block.process(adapter, 128));
  EXPECT_EQ(record_->steady_time, 0);
  record_->process_status = clap::process_error;
  EXPECT_FALSE(block.process(adapter, 100));
  EXPECT_EQ(record_->steady_time, 128);
  EXPECT_EQ(record_->frames, 100u);
  EXPECT_TRUE(record_->transport_null);
  for (clap::clap_process_status status : {clap::process_continue_if_not_quiet, clap::process_tail, clap::process_sleep}) {
    record_->process_status = status;
    EXPECT_TRUE(block.process(adapter, 64)) << status;
  }
  EXPECT_EQ(record_->steady_time, 128 + 100 + 64 + 64);  // advances whatever the status
  adapter.live_stop();
  adapter.live_stop();
  EXPECT_EQ(record_->stop_processing_calls, 1);
}

}  // namespace
