// Capturing and restoring VST3 state: the chunks, the commit of pending edits before a save, and the
// restore order and tolerated answers.
#include <cstring>

#include <gtest/gtest.h>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "test_plugin.h"
#include "vst3/vst3_impl.h"

namespace {

using mosk::OpaqueState;
using velt_test::TestPlugin;

std::vector<std::string> chunk_ids(const OpaqueState& state) {
  std::vector<std::string> ids;
  for (const auto& chunk : state.chunks) ids.push_back(chunk.id);
  return ids;
}

TEST(Vst3State, CapturesTheComponentChunkAndTheControllerChunkWhenTheControllerSavesOne) {
  struct Case {
    const char* plugin;
    std::int32_t controller_result;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"test_effect", Steinberg::kResultOk, {"vst3-component", "vst3-controller"}},
      {"test_effect", Steinberg::kResultFalse, {"vst3-component"}},
      {"failing_controller", Steinberg::kResultOk, {"vst3-component"}},  // no controller at all
  };
  for (const Case& c : cases) {
    TestPlugin plugin(c.plugin);
    plugin.probe().controller_get_state_result = c.controller_result;
    auto adapter = plugin.load();
    const OpaqueState state = adapter->capture_state().value();
    EXPECT_EQ(chunk_ids(state), c.ids) << c.plugin << " " << c.controller_result;
    EXPECT_EQ(state.chunks[0].data.size(), 3 * sizeof(double)) << "three parameter values";
  }
}

TEST(Vst3State, CommitsPendingEditsWithOneOfflineFrameBeforeSaving) {
  TestPlugin plugin("test_effect");
  auto adapter = plugin.load();
  ASSERT_FALSE(adapter->live_set_parameter("0", 0.25).has_value());
  ASSERT_FALSE(adapter->live_set_parameter("1", 1.0).has_value());
  ASSERT_FALSE(adapter->live_set_parameter("0", 0.75).has_value());

  const OpaqueState state = adapter->capture_state().value();
  const velt_test::VstProbe& p = plugin.probe();
  EXPECT_EQ(p.process_calls, 1);
  EXPECT_EQ(p.last_process_mode, Steinberg::Vst::kOffline);
  EXPECT_EQ(p.last_num_samples, 1) << "some plug-ins skip the parameter changes of an empty block";
  EXPECT_EQ(p.last_num_inputs, 1);
  EXPECT_EQ(p.last_num_outputs, 1);
  EXPECT_EQ(p.last_input_channels[0], 2);
  EXPECT_EQ(p.last_output_channels[0], 2);
  EXPECT_FALSE(p.last_has_context);
  EXPECT_TRUE(p.last_events_null);
  EXPECT_FALSE(p.last_output_changes_null);
  EXPECT_EQ(p.last_setup_mode, Steinberg::Vst::kOffline);
  EXPECT_EQ(p.last_setup_max_samples, 2);
  EXPECT_EQ(p.last_setup_rate, 48000.0);
  EXPECT_EQ(p.set_active_true_calls, 1);
  EXPECT_EQ(p.set_active_false_calls, 1);
  EXPECT_EQ(p.set_processing_true_calls, 1);
  EXPECT_EQ(p.set_processing_false_calls, 1);

  ASSERT_EQ(p.last_change_count, 2);
  EXPECT_EQ(p.last_changes[0].id, 0u);
  EXPECT_EQ(p.last_changes[0].points, 2) << "both edits of parameter 0, in order";
  EXPECT_EQ(p.last_changes[0].first_value, 0.25);
  EXPECT_EQ(p.last_changes[0].last_value, 0.75);
  EXPECT_EQ(p.last_changes[0].first_offset, 0);
  EXPECT_EQ(p.last_changes[1].id, 1u);
  EXPECT_EQ(p.last_changes[1].points, 1);

  double saved_gain = 0.0;
  std::memcpy(&saved_gain, state.chunks[0].data.data(), sizeof saved_gain);
  EXPECT_EQ(saved_gain, 0.75) << "the saved component state holds the committed edit";

  ASSERT_TRUE(adapter->capture_state().has_value());
  EXPECT_EQ(p.process_calls, 1) << "nothing was pending the second time";
}

TEST(Vst3State, FailsTheCaptureWhenThePluginRefusesTheCommit) {
  struct Case {
    const char* what;
    void (*shape)(velt_test::VstProbe&);
  };
  const Case cases[] = {
      {"setupProcessing", [](velt_test::VstProbe& p) { p.setup_processing_result = Steinberg::kResultFalse; }},
      {"setActive", [](velt_test::VstProbe& p) { p.set_active_result = Steinberg::kResultFalse; }},
      {"process", [](velt_test::VstProbe& p) { p.process_result = Steinberg::kResultFalse; }},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("test_effect");
    auto adapter = plugin.load();
    c.shape(plugin.probe());
    ASSERT_FALSE(adapter->live_set_parameter("0", 0.1).has_value());
    const auto state = adapter->capture_state();
    ASSERT_FALSE(state.has_value()) << c.what;
    EXPECT_EQ(state.error().code, mosk::ExitCode::PLUGIN_STATE_FAILED);
    EXPECT_EQ(state.error().message, "Plugin rejected pending VST3 parameter edits before state save.") << c.what;
    EXPECT_TRUE(adapter->capture_state().has_value()) << "the edits taken for the failed commit are gone";
  }
}

TEST(Vst3State, DuringALiveSessionWaitsForTheAudioThreadInsteadOfProcessing) {
  TestPlugin plugin("test_effect");
  auto adapter = plugin.load();
  mosk::Vst3Adapter::Impl& impl = adapter->impl();
  ASSERT_FALSE(adapter->live_set_parameter("0", 0.3).has_value());
  impl.live_active = true;  // an audio thread that never delivers (applied_edits stays 0)

  const auto state = adapter->capture_state();
  impl.live_active = false;
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(plugin.probe().process_calls, 0);
  EXPECT_EQ(impl.edit_ring.popped(), 0u) << "the edit stays in the ring for the audio thread";
}

TEST(Vst3State, DuringALiveSessionSavesTheEditsTheAudioThreadDelivered) {
  TestPlugin plugin("test_effect");
  auto adapter = plugin.load();
  ASSERT_TRUE(adapter->live_prepare(48000, 64).ok);
  ASSERT_FALSE(adapter->live_set_parameter("0", 0.6).has_value());
  std::vector<float> in(64, 0.0f), left(64), right(64);
  const float* inputs[2] = {in.data(), in.data()};
  float* outputs[2] = {left.data(), right.data()};
  ASSERT_TRUE(adapter->live_process(inputs, outputs, 64, nullptr, 0));

  const OpaqueState state = adapter->capture_state().value();
  adapter->live_stop();
  EXPECT_EQ(plugin.probe().process_calls, 1) << "only the live block; no offline commit";
  EXPECT_EQ(plugin.probe().last_process_mode, Steinberg::Vst::kRealtime);
  double saved_gain = 0.0;
  std::memcpy(&saved_gain, state.chunks[0].data.data(), sizeof saved_gain);
  EXPECT_EQ(saved_gain, 0.6);
}

// A value set before a restore is older than the restored state: it does not land on the processor
// afterwards, and the listing shows the restored value. A refused restore leaves it pending.
TEST(Vst3State, ARestoreSupersedesValuesSetBeforeIt) {
  struct Case {
    std::int32_t component_set_state;
    const char* listed;
    double saved_gain;  // what the next save holds
  };
  const Case cases[] = {{Steinberg::kResultOk, "0.9", 0.9}, {Steinberg::kResultFalse, "0.1", 0.1}};
  for (const Case& c : cases) {
    TestPlugin plugin("test_effect");
    auto adapter = plugin.load();
    OpaqueState state = adapter->capture_state().value();
    const double stored[3] = {0.9, 0.5, 1.0};
    std::memcpy(state.chunks[0].data.data(), stored, sizeof stored);

    ASSERT_FALSE(adapter->live_set_parameter("0", 0.1).has_value());
    plugin.probe().component_set_state_result = c.component_set_state;
    const auto error = adapter->restore_state(state);
    EXPECT_EQ(error.has_value(), c.component_set_state != Steinberg::kResultOk);
    plugin.probe().component_set_state_result = Steinberg::kResultOk;
    EXPECT_EQ(adapter->parameters({}).value().params.at(0).value_normalized, c.listed);

    const OpaqueState saved = adapter->capture_state().value();
    double saved_gain = 0.0;
    std::memcpy(&saved_gain, saved.chunks[0].data.data(), sizeof saved_gain);
    EXPECT_EQ(saved_gain, c.saved_gain);
  }
}

TEST(Vst3State, ReportsThatThePluginRefusedToSave) {
  struct Case {
    std::int32_t result;
    const char* message;
  };
  const Case cases[] = {
      {Steinberg::kNotImplemented, "The plug-in refused to save its state: its VST3 component does not implement saving."},
      {Steinberg::kResultFalse, "The plug-in refused to save its state: its VST3 component turned down the save request."},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("test_effect");
    plugin.probe().component_get_state_result = c.result;
    auto adapter = plugin.load();
    const auto state = adapter->capture_state();
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error().code, mosk::ExitCode::PLUGIN_STATE_FAILED);
    EXPECT_EQ(state.error().message, c.message);
  }
}

TEST(Vst3State, RefusesToCaptureOrRestoreWithoutAComponent) {
  TestPlugin plugin("three_classes");
  auto adapter = plugin.load();  // listing only
  EXPECT_EQ(adapter->capture_state().error().message, "No VST3 component is loaded.");
  EXPECT_EQ(adapter->restore_state({}).value().message, "No VST3 component is loaded.");
}

TEST(Vst3State, RestoresChunksFoundByIdInAnyOrder) {
  TestPlugin plugin("test_effect");
  auto adapter = plugin.load();
  const int baseline = plugin.probe().set_component_state_calls;
  OpaqueState state;
  state.chunks.push_back({"vst3-controller", {'C', 'T', 'L', '1'}});
  state.chunks.push_back({"other", {1, 2, 3}});
  std::vector<std::uint8_t> values(3 * sizeof(double));
  const double stored[3] = {0.9, 0.5, 1.0};
  std::memcpy(values.data(), stored, values.size());
  state.chunks.push_back({"vst3-component", values});

  EXPECT_FALSE(adapter->restore_state(state).has_value());
  EXPECT_EQ(plugin.probe().component_set_state_calls, 1);
  EXPECT_EQ(plugin.probe().set_component_state_calls, baseline + 1);
  EXPECT_EQ(plugin.probe().controller_set_state_calls, 1);
  EXPECT_EQ(adapter->parameters({}).value().params.at(0).value_normalized, "0.9");
}

TEST(Vst3State, ToleratesNotImplementedFromTheControllerAndReportsEveryOtherRefusal) {
  struct Case {
    std::int32_t component_set_state;
    std::int32_t set_component_state;
    std::int32_t controller_set_state;
    bool moved_since_save;  // the plug-in's state changed between the save and the restore
    std::string message;    // empty: success
  };
  using namespace Steinberg;
  const Case cases[] = {
      {kResultOk, kNotImplemented, kNotImplemented, true, ""},
      {kResultFalse, kResultOk, kResultOk, true, "Plugin rejected the VST3 component state data."},
      // A refused state that the component holds already is in place all the same.
      {kResultFalse, kResultOk, kResultOk, false, ""},
      {kResultFalse, kResultFalse, kResultOk, false, ""},
      {kResultOk, kResultFalse, kResultOk, true, "VST3 controller rejected the restored component state."},
      {kResultOk, kResultOk, kInvalidArgument, true, "Plugin rejected the VST3 controller state data."},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("test_effect");
    auto adapter = plugin.load();
    const OpaqueState state = adapter->capture_state().value();
    if (c.moved_since_save) {
      ASSERT_FALSE(adapter->live_set_parameter("0", 0.125).has_value());
      ASSERT_TRUE(adapter->capture_state().has_value());
    }
    plugin.probe().component_set_state_result = c.component_set_state;
    plugin.probe().set_component_state_result = c.set_component_state;
    plugin.probe().controller_set_state_result = c.controller_set_state;
    const auto error = adapter->restore_state(state);
    EXPECT_EQ(error.has_value() ? error->message : "", c.message);
    if (error) {
      EXPECT_EQ(error->code, mosk::ExitCode::PLUGIN_STATE_FAILED);
    }
  }
}

TEST(Vst3State, GivesNoEmptyControllerChunkToTheControllerAndNeedsAComponentChunk) {
  TestPlugin plugin("test_effect");
  auto adapter = plugin.load();
  OpaqueState state = adapter->capture_state().value();
  state.chunks[1].data.clear();
  EXPECT_FALSE(adapter->restore_state(state).has_value());
  EXPECT_EQ(plugin.probe().controller_set_state_calls, 0);

  state.chunks.erase(state.chunks.begin());
  EXPECT_EQ(adapter->restore_state(state).value().message, "State file has no VST3 component chunk.");
}

TEST(Vst3State, RoundTripsParameterValuesIntoAFreshAdapter) {
  TestPlugin plugin("test_effect");
  OpaqueState saved;
  {
    auto adapter = plugin.load();
    ASSERT_FALSE(adapter->live_set_parameter("0", 0.125).has_value());
    ASSERT_FALSE(adapter->live_set_parameter("1", 0.5).has_value());
    saved = adapter->capture_state().value();
  }
  auto fresh = plugin.load();
  ASSERT_FALSE(fresh->restore_state(saved).has_value());
  const auto params = fresh->parameters({}).value().params;
  EXPECT_EQ(params.at(0).value_normalized, "0.125");
  EXPECT_EQ(params.at(1).value_normalized, "0.5");
}

// A plug-in may read its state against the sample rate (one real plug-in divides by it and ends the
// process when it has none): a state restored before any live session finds the processor set up.
TEST(Vst3State, RestoresIntoAPluginThatNeedsItsProcessingSetUpFirst) {
  TestPlugin plugin("test_effect");
  OpaqueState saved;
  {
    auto adapter = plugin.load();
    ASSERT_FALSE(adapter->live_set_parameter("0", 0.375).has_value());
    saved = adapter->capture_state().value();
  }
  plugin.probe().state_needs_setup = true;
  auto fresh = plugin.load();
  const auto error = fresh->restore_state(saved);
  EXPECT_FALSE(error.has_value()) << error->message;
  EXPECT_EQ(fresh->parameters({}).value().params.at(0).value_normalized, "0.375");
  EXPECT_GT(plugin.probe().last_setup_rate, 0.0);
}

}  // namespace
