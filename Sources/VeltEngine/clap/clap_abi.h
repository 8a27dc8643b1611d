// Our declarations of the CLAP 1.2.6 C ABI: only the records, function tables, constants and
// identifiers that the adapter and the in-tree test plug-ins use. Layouts follow the published
// standard; Tests/clap/clap_abi_layout_test.cpp checks them against an independent copy.
//
// Everything lives in namespace mosk::clap and constants are C++ constants (no macros), so this
// header can sit in one translation unit next to another copy of the standard's headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mosk::clap {

extern "C" {

using clap_id = std::uint32_t;
inline constexpr clap_id invalid_id = UINT32_MAX;

inline constexpr std::size_t name_size = 256;
inline constexpr std::size_t path_size = 1024;

// ---- version --------------------------------------------------------------------------------

struct clap_version {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t revision;
};

using clap_version_t = clap_version;

// The version this host declares.
inline constexpr clap_version host_clap_version = {1, 2, 6};

// ---- streams --------------------------------------------------------------------------------

struct clap_istream {
  void* ctx;
  std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};

struct clap_ostream {
  void* ctx;
  std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};

// ---- events ---------------------------------------------------------------------------------

inline constexpr std::uint16_t core_event_space_id = 0;

enum : std::uint16_t {
  event_note_on = 0,
  event_note_off = 1,
  event_note_choke = 2,
  event_note_end = 3,
  event_note_expression = 4,
  event_param_value = 5,
  event_param_mod = 6,
  event_param_gesture_begin = 7,
  event_param_gesture_end = 8,
  event_transport = 9,
  event_midi = 10,
  event_midi_sysex = 11,
  event_midi2 = 12,
};

struct clap_event_header {
  std::uint32_t size;
  std::uint32_t time;
  std::uint16_t space_id;
  std::uint16_t type;
  std::uint32_t flags;
};

struct clap_event_note {
  clap_event_header header;
  std::int32_t note_id;
  std::int16_t port_index;
  std::int16_t channel;
  std::int16_t key;
  double velocity;
};

struct clap_event_param_value {
  clap_event_header header;
  clap_id param_id;
  void* cookie;
  std::int32_t note_id;
  std::int16_t port_index;
  std::int16_t channel;
  std::int16_t key;
  double value;
};

struct clap_event_midi {
  clap_event_header header;
  std::uint16_t port_index;
  std::uint8_t data[3];
};

// Only passed as a null pointer by this host.
struct clap_event_transport;

struct clap_input_events {
  void* ctx;
  std::uint32_t (*size)(const clap_input_events* list);
  const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
};

struct clap_output_events {
  void* ctx;
  bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// ---- audio buffers and process --------------------------------------------------------------

struct clap_audio_buffer {
  float** data32;
  double** data64;
  std::uint32_t channel_count;
  std::uint32_t latency;
  std::uint64_t constant_mask;
};

using clap_process_status = std::int32_t;
enum : clap_process_status {
  process_error = 0,
  process_continue = 1,
  process_continue_if_not_quiet = 2,
  process_tail = 3,
  process_sleep = 4,
};

struct clap_process {
  std::int64_t steady_time;
  std::uint32_t frames_count;
  const clap_event_transport* transport;
  const clap_audio_buffer* audio_inputs;
  clap_audio_buffer* audio_outputs;
  std::uint32_t audio_inputs_count;
  std::uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};

// ---- host, plug-in, factory, entry ----------------------------------------------------------

struct clap_host {
  clap_version_t clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  const void* (*get_extension)(const clap_host* host, const char* extension_id);
  void (*request_restart)(const clap_host* host);
  void (*request_process)(const clap_host* host);
  void (*request_callback)(const clap_host* host);
};

struct clap_plugin_descriptor {
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  const char* const* features;  // null-terminated
};

struct clap_plugin {
  const clap_plugin_descriptor* desc;
  void* plugin_data;
  bool (*init)(const clap_plugin* plugin);
  void (*destroy)(const clap_plugin* plugin);
  bool (*activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                   std::uint32_t max_frames_count);
  void (*deactivate)(const clap_plugin* plugin);
  bool (*start_processing)(const clap_plugin* plugin);
  void (*stop_processing)(const clap_plugin* plugin);
  void (*reset)(const clap_plugin* plugin);
  clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);
  void (*on_main_thread)(const clap_plugin* plugin);
};

inline constexpr const char plugin_factory_id[] = "clap.plugin-factory";

struct clap_plugin_factory {
  std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
  const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, std::uint32_t index);
  const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                      const char* plugin_id);
};

struct clap_plugin_entry {
  clap_version_t clap_version;
  bool (*init)(const char* plugin_path);
  void (*deinit)();
  const void* (*get_factory)(const char* factory_id);
};

inline constexpr const char entry_symbol[] = "clap_entry";

// ---- extension identifiers ------------------------------------------------------------------

inline constexpr const char ext_audio_ports[] = "clap.audio-ports";
inline constexpr const char ext_note_ports[] = "clap.note-ports";
inline constexpr const char ext_params[] = "clap.params";
inline constexpr const char ext_state[] = "clap.state";
inline constexpr const char ext_latency[] = "clap.latency";
inline constexpr const char ext_tail[] = "clap.tail";
inline constexpr const char ext_thread_check[] = "clap.thread-check";
inline constexpr const char ext_log[] = "clap.log";
inline constexpr const char ext_gui[] = "clap.gui";
inline constexpr const char ext_timer_support[] = "clap.timer-support";
inline constexpr const char ext_posix_fd_support[] = "clap.posix-fd-support";

// ---- audio ports ----------------------------------------------------------------------------

enum : std::uint32_t { audio_port_is_main = 1u << 0 };
inline constexpr const char port_mono[] = "mono";
inline constexpr const char port_stereo[] = "stereo";

struct clap_audio_port_info {
  clap_id id;
  char name[name_size];
  std::uint32_t flags;
  std::uint32_t channel_count;
  const char* port_type;
  clap_id in_place_pair;
};

struct clap_plugin_audio_ports {
  std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info);
};

// ---- note ports -----------------------------------------------------------------------------

enum : std::uint32_t {
  note_dialect_clap = 1u << 0,
  note_dialect_midi = 1u << 1,
  note_dialect_midi_mpe = 1u << 2,
  note_dialect_midi2 = 1u << 3,
};

struct clap_note_port_info {
  clap_id id;
  std::uint32_t supported_dialects;
  std::uint32_t preferred_dialect;
  char name[name_size];
};

struct clap_plugin_note_ports {
  std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_note_port_info* info);
};

// ---- params ---------------------------------------------------------------------------------

enum : std::uint32_t {
  param_is_stepped = 1u << 0,
  param_is_periodic = 1u << 1,
  param_is_hidden = 1u << 2,
  param_is_readonly = 1u << 3,
  param_is_bypass = 1u << 4,
  param_is_automatable = 1u << 5,
};

struct clap_param_info {
  clap_id id;
  std::uint32_t flags;
  void* cookie;
  char name[name_size];
  char module[path_size];
  double min_value;
  double max_value;
  double default_value;
};

struct clap_plugin_params {
  std::uint32_t (*count)(const clap_plugin* plugin);
  bool (*get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* param_info);
  bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
  bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                        std::uint32_t out_buffer_capacity);
  bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                        double* out_value);
  void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

struct clap_host_params {
  void (*rescan)(const clap_host* host, std::uint32_t flags);
  void (*clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
  void (*request_flush)(const clap_host* host);
};

// ---- state, latency -------------------------------------------------------------------------

struct clap_plugin_state {
  bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
  bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_plugin_latency {
  std::uint32_t (*get)(const clap_plugin* plugin);
};

// The tail in samples; INT32_MAX or more: a tail without end.
struct clap_plugin_tail {
  std::uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_latency {
  void (*changed)(const clap_host* host);
};

// ---- thread check, log ----------------------------------------------------------------------

struct clap_host_thread_check {
  bool (*is_main_thread)(const clap_host* host);
  bool (*is_audio_thread)(const clap_host* host);
};

using clap_log_severity = std::int32_t;
enum : clap_log_severity {
  log_debug = 0,
  log_info = 1,
  log_warning = 2,
  log_error = 3,
  log_fatal = 4,
  log_host_misbehaving = 5,
  log_plugin_misbehaving = 6,
};

struct clap_host_log {
  void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};

// ---- gui ------------------------------------------------------------------------------------

inline constexpr const char window_api_x11[] = "x11";

struct clap_window {
  const char* api;
  union {
    void* cocoa;
    unsigned long x11;
    void* win32;
    void* ptr;
  };
};

struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  std::uint32_t aspect_ratio_width;
  std::uint32_t aspect_ratio_height;
};

struct clap_plugin_gui {
  bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
  bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
  bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
  void (*destroy)(const clap_plugin* plugin);
  bool (*set_scale)(const clap_plugin* plugin, double scale);
  bool (*get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
  bool (*can_resize)(const clap_plugin* plugin);
  bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
  bool (*adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
  bool (*set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
  bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
  bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
  void (*suggest_title)(const clap_plugin* plugin, const char* title);
  bool (*show)(const clap_plugin* plugin);
  bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
  void (*resize_hints_changed)(const clap_host* host);
  bool (*request_resize)(const clap_host* host, std::uint32_t width, std::uint32_t height);
  bool (*request_show)(const clap_host* host);
  bool (*request_hide)(const clap_host* host);
  void (*closed)(const clap_host* host, bool was_destroyed);
};

// ---- timer and file-descriptor support (Linux main loop) ------------------------------------

struct clap_plugin_timer_support {
  void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
  bool (*register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
  bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

using clap_posix_fd_flags = std::uint32_t;
enum : clap_posix_fd_flags {
  posix_fd_read = 1u << 0,
  posix_fd_write = 1u << 1,
  posix_fd_error = 1u << 2,
};

struct clap_plugin_posix_fd_support {
  void (*on_fd)(const clap_plugin* plugin, int fd, clap_posix_fd_flags flags);
};

struct clap_host_posix_fd_support {
  bool (*register_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);
  bool (*modify_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);
  bool (*unregister_fd)(const clap_host* host, int fd);
};

// ---- preset discovery and preset loading ---------------------------------------------------

inline constexpr const char preset_discovery_factory_id[] = "clap.preset-discovery-factory/2";
inline constexpr const char preset_discovery_factory_id_draft[] = "clap.preset-discovery-factory/draft-2";
inline constexpr const char ext_preset_load[] = "clap.preset-load/2";
inline constexpr const char ext_preset_load_draft[] = "clap.preset-load.draft/2";

enum : std::uint32_t {
  preset_discovery_location_file = 0,
  preset_discovery_location_plugin = 1,
};

using clap_timestamp = std::uint64_t;

struct clap_universal_plugin_id {
  const char* abi;
  const char* id;
};

struct clap_preset_discovery_metadata_receiver {
  void* receiver_data;
  void (*on_error)(const clap_preset_discovery_metadata_receiver* receiver, std::int32_t os_error,
                   const char* error_message);
  bool (*begin_preset)(const clap_preset_discovery_metadata_receiver* receiver, const char* name,
                       const char* load_key);
  void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver* receiver,
                        const clap_universal_plugin_id* plugin_id);
  void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
  void (*set_flags)(const clap_preset_discovery_metadata_receiver* receiver, std::uint32_t flags);
  void (*add_creator)(const clap_preset_discovery_metadata_receiver* receiver, const char* creator);
  void (*set_description)(const clap_preset_discovery_metadata_receiver* receiver, const char* description);
  void (*set_timestamps)(const clap_preset_discovery_metadata_receiver* receiver, clap_timestamp creation_time,
                         clap_timestamp modification_time);
  void (*add_feature)(const clap_preset_discovery_metadata_receiver* receiver, const char* feature);
  void (*add_extra_info)(const clap_preset_discovery_metadata_receiver* receiver, const char* key,
                         const char* value);
};

struct clap_preset_discovery_filetype {
  const char* name;
  const char* description;
  const char* file_extension;  // without the dot; null or empty matches every file
};

struct clap_preset_discovery_location {
  std::uint32_t flags;
  const char* name;
  std::uint32_t kind;
  const char* location;
};

struct clap_preset_discovery_soundpack {
  std::uint32_t flags;
  const char* id;
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  clap_timestamp release_timestamp;
};

struct clap_preset_discovery_provider_descriptor {
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;
};

struct clap_preset_discovery_provider {
  const clap_preset_discovery_provider_descriptor* desc;
  void* provider_data;
  bool (*init)(const clap_preset_discovery_provider* provider);
  void (*destroy)(const clap_preset_discovery_provider* provider);
  bool (*get_metadata)(const clap_preset_discovery_provider* provider, std::uint32_t location_kind,
                       const char* location, const clap_preset_discovery_metadata_receiver* metadata_receiver);
  const void* (*get_extension)(const clap_preset_discovery_provider* provider, const char* extension_id);
};

struct clap_preset_discovery_indexer {
  clap_version_t clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  void* indexer_data;
  bool (*declare_filetype)(const clap_preset_discovery_indexer* indexer, const clap_preset_discovery_filetype* filetype);
  bool (*declare_location)(const clap_preset_discovery_indexer* indexer, const clap_preset_discovery_location* location);
  bool (*declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                            const clap_preset_discovery_soundpack* soundpack);
  const void* (*get_extension)(const clap_preset_discovery_indexer* indexer, const char* extension_id);
};

struct clap_preset_discovery_factory {
  std::uint32_t (*count)(const clap_preset_discovery_factory* factory);
  const clap_preset_discovery_provider_descriptor* (*get_descriptor)(const clap_preset_discovery_factory* factory,
                                                                     std::uint32_t index);
  const clap_preset_discovery_provider* (*create)(const clap_preset_discovery_factory* factory,
                                                  const clap_preset_discovery_indexer* indexer,
                                                  const char* provider_id);
};

struct clap_plugin_preset_load {
  bool (*from_location)(const clap_plugin* plugin, std::uint32_t location_kind, const char* location,
                        const char* load_key);
};

}  // extern "C"

}  // namespace mosk::clap
