// Our CLAP declarations must match the standard's layouts byte for byte. This translation unit sees
// both our header (namespace mosk::clap) and an independent copy of the standard's headers (CLAP
// 1.1.1, global namespace) and compares every record both declare: size, alignment and the offset
// of every member. Extension and factory identifiers both declare are compared as text.
#include "clap/clap_abi.h"

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace {

namespace ours = mosk::clap;

#define SAME_RECORD(rec)                                                                   \
  static_assert(sizeof(::rec) == sizeof(ours::rec), #rec ": size differs");              \
  static_assert(alignof(::rec) == alignof(ours::rec), #rec ": alignment differs")

#define SAME_MEMBER(rec, member)                                                           \
  static_assert(offsetof(::rec, member) == offsetof(ours::rec, member), #rec "." #member \
                ": offset differs")

SAME_RECORD(clap_version);
SAME_MEMBER(clap_version, major);
SAME_MEMBER(clap_version, minor);
SAME_MEMBER(clap_version, revision);

SAME_RECORD(clap_istream);
SAME_MEMBER(clap_istream, ctx);
SAME_MEMBER(clap_istream, read);
SAME_RECORD(clap_ostream);
SAME_MEMBER(clap_ostream, ctx);
SAME_MEMBER(clap_ostream, write);

SAME_RECORD(clap_event_header);
SAME_MEMBER(clap_event_header, size);
SAME_MEMBER(clap_event_header, time);
SAME_MEMBER(clap_event_header, space_id);
SAME_MEMBER(clap_event_header, type);
SAME_MEMBER(clap_event_header, flags);

SAME_RECORD(clap_event_note);
SAME_MEMBER(clap_event_note, header);
SAME_MEMBER(clap_event_note, note_id);
SAME_MEMBER(clap_event_note, port_index);
SAME_MEMBER(clap_event_note, channel);
SAME_MEMBER(clap_event_note, key);
SAME_MEMBER(clap_event_note, velocity);

SAME_RECORD(clap_event_param_value);
SAME_MEMBER(clap_event_param_value, header);
SAME_MEMBER(clap_event_param_value, param_id);
SAME_MEMBER(clap_event_param_value, cookie);
SAME_MEMBER(clap_event_param_value, note_id);
SAME_MEMBER(clap_event_param_value, port_index);
SAME_MEMBER(clap_event_param_value, channel);
SAME_MEMBER(clap_event_param_value, key);
SAME_MEMBER(clap_event_param_value, value);

SAME_RECORD(clap_event_midi);
SAME_MEMBER(clap_event_midi, header);
SAME_MEMBER(clap_event_midi, port_index);
SAME_MEMBER(clap_event_midi, data);

SAME_RECORD(clap_input_events);
SAME_MEMBER(clap_input_events, ctx);
SAME_MEMBER(clap_input_events, size);
SAME_MEMBER(clap_input_events, get);
SAME_RECORD(clap_output_events);
SAME_MEMBER(clap_output_events, ctx);
SAME_MEMBER(clap_output_events, try_push);

SAME_RECORD(clap_audio_buffer);
SAME_MEMBER(clap_audio_buffer, data32);
SAME_MEMBER(clap_audio_buffer, data64);
SAME_MEMBER(clap_audio_buffer, channel_count);
SAME_MEMBER(clap_audio_buffer, latency);
SAME_MEMBER(clap_audio_buffer, constant_mask);

SAME_RECORD(clap_process);
SAME_MEMBER(clap_process, steady_time);
SAME_MEMBER(clap_process, frames_count);
SAME_MEMBER(clap_process, transport);
SAME_MEMBER(clap_process, audio_inputs);
SAME_MEMBER(clap_process, audio_outputs);
SAME_MEMBER(clap_process, audio_inputs_count);
SAME_MEMBER(clap_process, audio_outputs_count);
SAME_MEMBER(clap_process, in_events);
SAME_MEMBER(clap_process, out_events);

SAME_RECORD(clap_host);
SAME_MEMBER(clap_host, clap_version);
SAME_MEMBER(clap_host, host_data);
SAME_MEMBER(clap_host, name);
SAME_MEMBER(clap_host, vendor);
SAME_MEMBER(clap_host, url);
SAME_MEMBER(clap_host, version);
SAME_MEMBER(clap_host, get_extension);
SAME_MEMBER(clap_host, request_restart);
SAME_MEMBER(clap_host, request_process);
SAME_MEMBER(clap_host, request_callback);

SAME_RECORD(clap_plugin_descriptor);
SAME_MEMBER(clap_plugin_descriptor, clap_version);
SAME_MEMBER(clap_plugin_descriptor, id);
SAME_MEMBER(clap_plugin_descriptor, name);
SAME_MEMBER(clap_plugin_descriptor, vendor);
SAME_MEMBER(clap_plugin_descriptor, url);
SAME_MEMBER(clap_plugin_descriptor, manual_url);
SAME_MEMBER(clap_plugin_descriptor, support_url);
SAME_MEMBER(clap_plugin_descriptor, version);
SAME_MEMBER(clap_plugin_descriptor, description);
SAME_MEMBER(clap_plugin_descriptor, features);

SAME_RECORD(clap_plugin);
SAME_MEMBER(clap_plugin, desc);
SAME_MEMBER(clap_plugin, plugin_data);
SAME_MEMBER(clap_plugin, init);
SAME_MEMBER(clap_plugin, destroy);
SAME_MEMBER(clap_plugin, activate);
SAME_MEMBER(clap_plugin, deactivate);
SAME_MEMBER(clap_plugin, start_processing);
SAME_MEMBER(clap_plugin, stop_processing);
SAME_MEMBER(clap_plugin, reset);
SAME_MEMBER(clap_plugin, process);
SAME_MEMBER(clap_plugin, get_extension);
SAME_MEMBER(clap_plugin, on_main_thread);

SAME_RECORD(clap_plugin_factory);
SAME_MEMBER(clap_plugin_factory, get_plugin_count);
SAME_MEMBER(clap_plugin_factory, get_plugin_descriptor);
SAME_MEMBER(clap_plugin_factory, create_plugin);

SAME_RECORD(clap_plugin_entry);
SAME_MEMBER(clap_plugin_entry, clap_version);
SAME_MEMBER(clap_plugin_entry, init);
SAME_MEMBER(clap_plugin_entry, deinit);
SAME_MEMBER(clap_plugin_entry, get_factory);

SAME_RECORD(clap_audio_port_info);
SAME_MEMBER(clap_audio_port_info, id);
SAME_MEMBER(clap_audio_port_info, name);
SAME_MEMBER(clap_audio_port_info, flags);
SAME_MEMBER(clap_audio_port_info, channel_count);
SAME_MEMBER(clap_audio_port_info, port_type);
SAME_MEMBER(clap_audio_port_info, in_place_pair);
SAME_RECORD(clap_plugin_audio_ports);
SAME_MEMBER(clap_plugin_audio_ports, count);
SAME_MEMBER(clap_plugin_audio_ports, get);

SAME_RECORD(clap_note_port_info);
SAME_MEMBER(clap_note_port_info, id);
SAME_MEMBER(clap_note_port_info, supported_dialects);
SAME_MEMBER(clap_note_port_info, preferred_dialect);
SAME_MEMBER(clap_note_port_info, name);
SAME_RECORD(clap_plugin_note_ports);
SAME_MEMBER(clap_plugin_note_ports, count);
SAME_MEMBER(clap_plugin_note_ports, get);

SAME_RECORD(clap_param_info);
SAME_MEMBER(clap_param_info, id);
SAME_MEMBER(clap_param_info, flags);
SAME_MEMBER(clap_param_info, cookie);
SAME_MEMBER(clap_param_info, name);
SAME_MEMBER(clap_param_info, module);
SAME_MEMBER(clap_param_info, min_value);
SAME_MEMBER(clap_param_info, max_value);
SAME_MEMBER(clap_param_info, default_value);
SAME_RECORD(clap_plugin_params);
SAME_MEMBER(clap_plugin_params, count);
SAME_MEMBER(clap_plugin_params, get_info);
SAME_MEMBER(clap_plugin_params, get_value);
SAME_MEMBER(clap_plugin_params, value_to_text);
SAME_MEMBER(clap_plugin_params, text_to_value);
SAME_MEMBER(clap_plugin_params, flush);
SAME_RECORD(clap_host_params);
SAME_MEMBER(clap_host_params, rescan);
SAME_MEMBER(clap_host_params, clear);
SAME_MEMBER(clap_host_params, request_flush);

SAME_RECORD(clap_plugin_state);
SAME_MEMBER(clap_plugin_state, save);
SAME_MEMBER(clap_plugin_state, load);
SAME_RECORD(clap_plugin_latency);
SAME_MEMBER(clap_plugin_latency, get);
SAME_RECORD(clap_host_latency);
SAME_MEMBER(clap_host_latency, changed);
SAME_RECORD(clap_host_thread_check);
SAME_MEMBER(clap_host_thread_check, is_main_thread);
SAME_MEMBER(clap_host_thread_check, is_audio_thread);

SAME_RECORD(clap_window);
SAME_MEMBER(clap_window, api);
SAME_MEMBER(clap_window, x11);
SAME_MEMBER(clap_window, ptr);
SAME_RECORD(clap_gui_resize_hints);
SAME_MEMBER(clap_gui_resize_hints, can_resize_horizontally);
SAME_MEMBER(clap_gui_resize_hints, can_resize_vertically);
SAME_MEMBER(clap_gui_resize_hints, preserve_aspect_ratio);
SAME_MEMBER(clap_gui_resize_hints, aspect_ratio_width);
SAME_MEMBER(clap_gui_resize_hints, aspect_ratio_height);
SAME_RECORD(clap_plugin_gui);
SAME_MEMBER(clap_plugin_gui, is_api_supported);
SAME_MEMBER(clap_plugin_gui, get_preferred_api);
SAME_MEMBER(clap_plugin_gui, create);
SAME_MEMBER(clap_plugin_gui, destroy);
SAME_MEMBER(clap_plugin_gui, set_scale);
SAME_MEMBER(clap_plugin_gui, get_size);
SAME_MEMBER(clap_plugin_gui, can_resize);
SAME_MEMBER(clap_plugin_gui, get_resize_hints);
SAME_MEMBER(clap_plugin_gui, adjust_size);
SAME_MEMBER(clap_plugin_gui, set_size);
SAME_MEMBER(clap_plugin_gui, set_parent);
SAME_MEMBER(clap_plugin_gui, set_transient);
SAME_MEMBER(clap_plugin_gui, suggest_title);
SAME_MEMBER(clap_plugin_gui, show);
SAME_MEMBER(clap_plugin_gui, hide);
SAME_RECORD(clap_host_gui);
SAME_MEMBER(clap_host_gui, resize_hints_changed);
SAME_MEMBER(clap_host_gui, request_resize);
SAME_MEMBER(clap_host_gui, request_show);
SAME_MEMBER(clap_host_gui, request_hide);
SAME_MEMBER(clap_host_gui, closed);

SAME_RECORD(clap_plugin_timer_support);
SAME_MEMBER(clap_plugin_timer_support, on_timer);
SAME_RECORD(clap_host_timer_support);
SAME_MEMBER(clap_host_timer_support, register_timer);
SAME_MEMBER(clap_host_timer_support, unregister_timer);

// Constants and identifiers.
constexpr bool same_value(long long a, long long b) { return a == b; }

static_assert(same_value(CLAP_NAME_SIZE, ours::name_size));
static_assert(same_value(CLAP_PATH_SIZE, ours::path_size));
static_assert(same_value(CLAP_INVALID_ID, ours::invalid_id));
static_assert(same_value(CLAP_CORE_EVENT_SPACE_ID, ours::core_event_space_id));
static_assert(same_value(CLAP_EVENT_NOTE_ON, ours::event_note_on));
static_assert(same_value(CLAP_EVENT_NOTE_OFF, ours::event_note_off));
static_assert(same_value(CLAP_EVENT_PARAM_VALUE, ours::event_param_value));
static_assert(same_value(CLAP_EVENT_MIDI, ours::event_midi));
static_assert(same_value(CLAP_PROCESS_ERROR, ours::process_error));
static_assert(same_value(CLAP_PROCESS_CONTINUE, ours::process_continue));
static_assert(same_value(CLAP_PROCESS_TAIL, ours::process_tail));
static_assert(same_value(CLAP_PROCESS_SLEEP, ours::process_sleep));
static_assert(same_value(CLAP_PARAM_IS_STEPPED, ours::param_is_stepped));
static_assert(same_value(CLAP_PARAM_IS_HIDDEN, ours::param_is_hidden));
static_assert(same_value(CLAP_PARAM_IS_READONLY, ours::param_is_readonly));
static_assert(same_value(CLAP_PARAM_IS_AUTOMATABLE, ours::param_is_automatable));
static_assert(same_value(CLAP_NOTE_DIALECT_CLAP, ours::note_dialect_clap));
static_assert(same_value(CLAP_NOTE_DIALECT_MIDI, ours::note_dialect_midi));
static_assert(same_value(CLAP_AUDIO_PORT_IS_MAIN, ours::audio_port_is_main));

constexpr bool same_text(const char* a, const char* b) { return std::string_view(a) == std::string_view(b); }

static_assert(same_text(CLAP_PLUGIN_FACTORY_ID, ours::plugin_factory_id));
static_assert(same_text(CLAP_EXT_AUDIO_PORTS, ours::ext_audio_ports));
static_assert(same_text(CLAP_EXT_NOTE_PORTS, ours::ext_note_ports));
static_assert(same_text(CLAP_EXT_PARAMS, ours::ext_params));
static_assert(same_text(CLAP_EXT_STATE, ours::ext_state));
static_assert(same_text(CLAP_EXT_LATENCY, ours::ext_latency));
static_assert(same_text(CLAP_EXT_THREAD_CHECK, ours::ext_thread_check));
static_assert(same_text(CLAP_EXT_GUI, ours::ext_gui));
static_assert(same_text(CLAP_EXT_TIMER_SUPPORT, ours::ext_timer_support));
static_assert(same_text(CLAP_PORT_STEREO, ours::port_stereo));
static_assert(same_text(CLAP_WINDOW_API_X11, ours::window_api_x11));

// Records the 1.1.1 copy does not declare yet (they arrived with CLAP 1.2): their offsets on this
// platform (LP64) as the published 1.2.6 layouts give them.
#define AT(rec, member, offset) \
  static_assert(offsetof(ours::rec, member) == (offset), #rec "." #member ": offset differs from the standard")

AT(clap_host_log, log, 0);
static_assert(sizeof(ours::clap_host_log) == 8);
AT(clap_host_posix_fd_support, register_fd, 0);
AT(clap_host_posix_fd_support, modify_fd, 8);
AT(clap_host_posix_fd_support, unregister_fd, 16);
static_assert(sizeof(ours::clap_host_posix_fd_support) == 24);
AT(clap_plugin_posix_fd_support, on_fd, 0);
AT(clap_universal_plugin_id, abi, 0);
AT(clap_universal_plugin_id, id, 8);
static_assert(sizeof(ours::clap_universal_plugin_id) == 16);
AT(clap_preset_discovery_metadata_receiver, receiver_data, 0);
AT(clap_preset_discovery_metadata_receiver, on_error, 8);
AT(clap_preset_discovery_metadata_receiver, begin_preset, 16);
AT(clap_preset_discovery_metadata_receiver, add_plugin_id, 24);
AT(clap_preset_discovery_metadata_receiver, set_soundpack_id, 32);
AT(clap_preset_discovery_metadata_receiver, set_flags, 40);
AT(clap_preset_discovery_metadata_receiver, add_creator, 48);
AT(clap_preset_discovery_metadata_receiver, set_description, 56);
AT(clap_preset_discovery_metadata_receiver, set_timestamps, 64);
AT(clap_preset_discovery_metadata_receiver, add_feature, 72);
AT(clap_preset_discovery_metadata_receiver, add_extra_info, 80);
static_assert(sizeof(ours::clap_preset_discovery_metadata_receiver) == 88);
AT(clap_preset_discovery_filetype, name, 0);
AT(clap_preset_discovery_filetype, description, 8);
AT(clap_preset_discovery_filetype, file_extension, 16);
static_assert(sizeof(ours::clap_preset_discovery_filetype) == 24);
AT(clap_preset_discovery_location, flags, 0);
AT(clap_preset_discovery_location, name, 8);
AT(clap_preset_discovery_location, kind, 16);
AT(clap_preset_discovery_location, location, 24);
static_assert(sizeof(ours::clap_preset_discovery_location) == 32);
AT(clap_preset_discovery_soundpack, flags, 0);
AT(clap_preset_discovery_soundpack, id, 8);
AT(clap_preset_discovery_soundpack, image_path, 48);
AT(clap_preset_discovery_soundpack, release_timestamp, 56);
static_assert(sizeof(ours::clap_preset_discovery_soundpack) == 64);
AT(clap_preset_discovery_provider_descriptor, clap_version, 0);
AT(clap_preset_discovery_provider_descriptor, id, 16);
AT(clap_preset_discovery_provider_descriptor, name, 24);
AT(clap_preset_discovery_provider_descriptor, vendor, 32);
static_assert(sizeof(ours::clap_preset_discovery_provider_descriptor) == 40);
AT(clap_preset_discovery_provider, desc, 0);
AT(clap_preset_discovery_provider, provider_data, 8);
AT(clap_preset_discovery_provider, init, 16);
AT(clap_preset_discovery_provider, destroy, 24);
AT(clap_preset_discovery_provider, get_metadata, 32);
AT(clap_preset_discovery_provider, get_extension, 40);
static_assert(sizeof(ours::clap_preset_discovery_provider) == 48);
AT(clap_preset_discovery_indexer, clap_version, 0);
AT(clap_preset_discovery_indexer, name, 16);
AT(clap_preset_discovery_indexer, vendor, 24);
AT(clap_preset_discovery_indexer, url, 32);
AT(clap_preset_discovery_indexer, version, 40);
AT(clap_preset_discovery_indexer, indexer_data, 48);
AT(clap_preset_discovery_indexer, declare_filetype, 56);
AT(clap_preset_discovery_indexer, declare_location, 64);
AT(clap_preset_discovery_indexer, declare_soundpack, 72);
AT(clap_preset_discovery_indexer, get_extension, 80);
static_assert(sizeof(ours::clap_preset_discovery_indexer) == 88);
AT(clap_preset_discovery_factory, count, 0);
AT(clap_preset_discovery_factory, get_descriptor, 8);
AT(clap_preset_discovery_factory, create, 16);
AT(clap_plugin_preset_load, from_location, 0);
static_assert(sizeof(ours::clap_plugin_preset_load) == 8);

// The checks above run at compile time; this case makes the comparison visible in the test run.
TEST(ClapAbiLayout, OurRecordsMatchTheStandardHeadersLayouts) {
  EXPECT_EQ(sizeof(::clap_param_info), sizeof(ours::clap_param_info));
  EXPECT_EQ(sizeof(::clap_event_param_value), 56u);
  EXPECT_EQ(sizeof(::clap_event_note), 40u);
  EXPECT_EQ(sizeof(::clap_event_midi), 24u);
}

}  // namespace
