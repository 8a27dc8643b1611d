// What the probing test plug-ins record, read by the tests through the module's exported functions
// (velt_probe_record, velt_sidechain_seen). Shared by the plug-ins and the tests.
#pragma once

#include <cstdint>

#include "clap/clap_abi.h"

namespace testclap {

struct SidechainSeen {
  int process_calls = 0;
  unsigned input_ports = 0;
  unsigned sidechain_channels = 0;
  bool sidechain_tables_set = false;
  bool sidechain_silent = false;
};

// The last from_location call the preset plug-in received.
struct PresetLoadSeen {
  int calls = 0;
  std::uint32_t kind = 0;
  bool location_null = false;
  char location[1024] = {};
  bool load_key_null = false;
  char load_key[256] = {};
};

// One input event of the last block, flattened.
struct ProbeEvent {
  std::uint32_t size = 0;
  std::uint32_t time = 0;
  std::uint16_t space_id = 0;
  std::uint16_t type = 0;
  std::uint32_t flags = 0;
  // note events
  std::int32_t note_id = 0;
  std::int16_t port_index = 0;
  std::int16_t channel = 0;
  std::int16_t key = 0;
  double velocity = 0.0;
  // parameter events
  std::uint32_t param_id = 0;
  void* cookie = nullptr;
  double value = 0.0;
  // MIDI events
  std::uint8_t midi[3] = {};
};

struct ProbeRecord {
  // Set by the test before it drives the plug-in.
  std::int32_t process_status = 1;  // continue
  bool request_callback_in_process = false;
  bool request_flush_in_process = false;
  bool log_in_process = false;

  // The host record the plug-in was created with.
  const mosk::clap::clap_host* host = nullptr;

  bool init_saw_main_thread = false;

  int process_calls = 0;
  bool process_saw_audio_thread = false;
  bool process_saw_main_thread = false;
  std::uint32_t audio_inputs_count = 0;
  bool audio_inputs_null = false;
  std::uint32_t audio_outputs_count = 0;
  std::int64_t steady_time = -1;
  std::uint32_t frames = 0;
  bool transport_null = false;

  int stop_processing_calls = 0;
  bool stop_saw_audio_thread = false;
  bool stop_saw_main_thread = false;

  int on_main_thread_calls = 0;
  bool on_main_thread_saw_main_thread = false;

  int flush_calls = 0;
  std::uint32_t flush_event_count = 0;
  bool flush_saw_main_thread = false;

  int timer_calls = 0;
  std::uint32_t last_timer_id = 0;
  int fd_calls = 0;
  int last_fd = -1;
  std::uint32_t last_fd_flags = 0;

  std::uint32_t event_count = 0;  // of the last process call
  ProbeEvent events[600];         // of the last process or flush call
};

// The parameter the probe offers, and the cookie it hands out for it.
inline constexpr std::uint32_t kProbeParamId = 7;

}  // namespace testclap
