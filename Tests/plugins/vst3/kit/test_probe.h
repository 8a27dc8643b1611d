// The window into a VST3 test plug-in: every test plug-in of this folder exports
// `velt_vst3_probe()`, a process-wide record of knobs (how the plug-in behaves, set by a test before
// it loads the plug-in) and counters (what the host did to it). A test keeps the module resident with
// its own dlopen handle, resets the probe, sets knobs, drives the adapter and reads the counters, also
// after the adapter has unloaded the plug-in.
//
// Plain data only, shared by the plug-ins and the tests; no VST3 header is needed to read it.
// Counters are touched by the host's main thread and, during live processing, its audio thread; the
// tests read them only while no block runs.
#pragma once

#include <cstdint>

namespace velt_test {

// One parameter of the test controller (ParameterInfo plus how its display text behaves).
struct ProbeParam {
  std::uint32_t id = 0;
  char title[32] = {};
  char units[8] = {};
  std::int32_t step_count = 0;
  double default_normalized = 0.0;
  double plain_min = 0.0;  // normalizedParamToPlain(0)
  double plain_max = 1.0;  // normalizedParamToPlain(1); may lie below plain_min
  std::int32_t flags = 0;  // ParameterInfo::ParameterFlags
  std::int32_t unit_id = 0;
  bool empty_display_text = false;  // getParamStringByValue answers kResultOk with ""
};

// One parameter's input queue as the processor saw it in the last process call.
struct ProbeChange {
  std::uint32_t id = 0;
  std::int32_t points = 0;
  double first_value = 0.0;
  double last_value = 0.0;
  std::int32_t first_offset = 0;
};

// One input event of the last process call.
struct ProbeEvent {
  std::uint16_t type = 0;  // Event::EventTypes
  std::int16_t channel = 0;
  std::int16_t pitch = 0;
  float velocity = 0.0f;
  std::int32_t note_id = 0;
  std::int32_t sample_offset = 0;
};

// Which call of a test plug-in throws: setActive(true) throws std::bad_alloc, process a
// std::runtime_error, the component's setState an int.
enum ThrowIn : std::int32_t { kThrowNowhere = 0, kThrowInActivate = 1, kThrowInProcess = 2, kThrowInState = 3 };

// The class records the factory gives: the plain one, IPluginFactory2's and IPluginFactory3's Unicode
// one (only with that bit does the factory answer for IPluginFactory3). The Unicode record names the
// class with " \u2013 wide" appended and the version "3.0.0", so a test sees which record was read.
enum ClassInfoForm : std::int32_t { kPlainClassInfo = 1, kClassInfo2 = 2, kUnicodeClassInfo = 4 };

inline constexpr int kMaxProbeParams = 16;
inline constexpr int kMaxProbeBuses = 4;
inline constexpr int kMaxProbeChanges = 16;
inline constexpr int kMaxProbeEvents = 16;

struct VstProbe {
  // ---- knobs (set before load; reset to the bundle's defaults by velt_vst3_probe_reset) ----
  bool module_entry_result = true;
  bool controller_initialize_fails = false;
  bool component_creation_fails = false;    // the factory refuses to create the component class
  bool component_initialize_fails = false;
  bool controller_has_unit_info = true;
  std::int32_t component_state_bytes = -1;  // -1: the parameter values; 0: getState writes nothing
  std::int32_t component_get_state_result = 0;
  std::int32_t controller_get_state_result = 0;
  std::int32_t controller_set_state_result = 0;
  std::int32_t set_component_state_result = 0;
  std::int32_t component_set_state_result = 0;
  bool state_needs_setup = false;  // the component's setState refuses until setupProcessing succeeded
  std::int32_t setup_processing_result = 0;
  std::int32_t set_active_result = 0;
  std::int32_t process_result = 0;
  std::int32_t fail_process_from_call = 0;  // when > 0, process calls from this number on fail
  std::int32_t throw_in = 0;               // a ThrowIn value: the call that throws a C++ exception
  bool nan_until_restart = false;          // outputs not-a-number until processing is restarted
  std::uint32_t latency_samples = 0;
  std::int32_t audio_inputs = 1;
  std::int32_t input_channels[kMaxProbeBuses] = {2, 0, 0, 0};
  std::int32_t audio_outputs = 1;
  std::int32_t output_channels[kMaxProbeBuses] = {2, 0, 0, 0};
  std::int32_t event_inputs = 0;
  bool arrangement_fails_input0 = false;
  bool accepts_arrangements = true;  // setBusArrangements takes the host's stereo request
  std::int32_t param_count = 0;
  ProbeParam params[kMaxProbeParams] = {};
  // The controller ignores setParamNormalized and reports the processor's values, which move only in
  // process (in a separate controller object they never move).
  bool values_follow_processing = false;
  double value_from_string = -1.0;  // < 0: parse the text as a number, else answer this value
  std::int32_t program_list_count = 0;
  std::int32_t programs_per_list = 0;
  std::int32_t program_count_list1 = -1;  // -1: same as programs_per_list
  char program_names[8][16] = {};  // names of list 0's first programs; "" gives "Program <j>"
  std::int32_t unit_count = 0;       // unit u (id u + 1) uses program list u (id 100 + u)
  std::int32_t unit_info_fails_list = -1;  // getProgramListInfo fails for this list index
  std::int32_t class_info_forms = kPlainClassInfo | kClassInfo2;  // ClassInfoForm bits
  std::int32_t factory_trouble = 0;  // a velt_scan_test::ScanTrouble acted out in GetPluginFactory

  // ---- counters ----
  std::int32_t module_entry_calls = 0;
  std::int32_t module_exit_calls = 0;
  std::int32_t component_initialize_calls = 0;
  std::int32_t component_terminate_calls = 0;
  std::int32_t controller_initialize_calls = 0;
  std::int32_t controller_terminate_calls = 0;
  std::int32_t controller_released = 0;  // separate controller objects deleted
  // Order of the teardown steps: each records the value of a running step counter when it last happened.
  std::int32_t step_counter = 0;
  std::int32_t step_disconnect = 0;
  std::int32_t step_controller_terminate = 0;
  std::int32_t step_component_terminate = 0;
  std::int32_t step_controller_released = 0;
  std::int32_t step_component_released = 0;
  std::int32_t step_module_exit = 0;
  std::int32_t connect_calls = 0;
  std::int32_t disconnect_calls = 0;
  std::int32_t set_component_state_calls = 0;
  std::int32_t component_set_state_calls = 0;
  std::int32_t controller_set_state_calls = 0;
  std::int32_t set_active_true_calls = 0;
  std::int32_t set_active_false_calls = 0;
  std::int32_t set_processing_true_calls = 0;
  std::int32_t set_processing_false_calls = 0;
  std::int32_t setup_processing_calls = 0;
  std::int32_t last_setup_mode = -1;
  std::int32_t last_setup_max_samples = 0;
  double last_setup_rate = 0.0;
  std::int32_t get_param_value_by_string_calls = 0;
  std::int32_t set_param_normalized_calls = 0;
  std::uint32_t last_set_param_id = 0;
  double last_set_param_value = 0.0;
  std::int32_t activated_audio_inputs = 0;
  std::int32_t activated_audio_outputs = 0;
  std::int32_t activated_event_inputs = 0;

  std::int32_t process_calls = 0;
  std::int32_t last_process_mode = -1;
  std::int32_t last_num_samples = -1;
  std::int32_t last_num_inputs = 0;
  std::int32_t last_num_outputs = 0;
  std::int32_t last_input_channels[kMaxProbeBuses] = {};
  std::int32_t last_output_channels[kMaxProbeBuses] = {};
  std::uint64_t last_input_silence[kMaxProbeBuses] = {};
  bool last_aux_inputs_zero = true;  // every sample of input buses >= 1 was 0
  bool last_has_context = false;
  double last_context_rate = 0.0;
  std::int64_t last_project_time = -1;
  bool last_changes_null = true;
  std::int32_t last_change_count = 0;
  ProbeChange last_changes[kMaxProbeChanges] = {};
  bool last_events_null = true;
  std::int32_t last_event_count = 0;
  ProbeEvent last_events[kMaxProbeEvents] = {};
  bool last_output_changes_null = true;
};

// Writes text into a fixed char array, terminated and truncated to size.
inline void copy_text(char* dst, int size, const char* text) {
  int i = 0;
  for (; text != nullptr && text[i] != 0 && i < size - 1; ++i) dst[i] = text[i];
  dst[i] = 0;
}

}  // namespace velt_test

// Exported by every test plug-in (C linkage, looked up with dlsym).
extern "C" velt_test::VstProbe* velt_vst3_probe();
// Restores the bundle's default knobs and zeroes the counters.
extern "C" void velt_vst3_probe_reset();
// Makes the live component handler's restartComponent(flags) call, as a plug-in would.
extern "C" std::int32_t velt_vst3_restart_component(std::int32_t flags);
