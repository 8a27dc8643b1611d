// ClapAdapter::Impl: everything one CLAP adapter owns. Private to Sources/VeltEngine/clap.
//
// Who touches what:
//   main thread  - module, instance, identity, live_prepare/live_stop, the ring's write side (and
//                  its read side while the instance is inactive: changes then go to flush),
//                  main-loop sources, draining the audio log queue
//   audio thread - LiveBuffers (between live_prepare and live_stop), the ring's read side,
//                  the in-audio-call flag and audio thread id, the audio log queue's write side
//   any thread   - the three request flags (set by host callbacks, consumed on the main thread)
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapter.h"
#include "adapter_support/live_channels.h"
#include "adapter_support/shared_module.h"
#include "adapter_support/spsc_ring.h"
#include "clap/clap_abi.h"
#include "clap/clap_main_loop.h"
#include "clap/clap_rt_log.h"
#include "clap_adapter.h"
#include "error.h"

namespace mosk {

namespace clap_detail {

struct InstanceDestroyer {
  void operator()(const clap::clap_plugin* plugin) const {
    if (plugin->destroy) plugin->destroy(plugin);
  }
};
using Instance = std::unique_ptr<const clap::clap_plugin, InstanceDestroyer>;

// One pending parameter change, carried from live_set_parameter to the next live_process.
struct ParamChange {
  clap::clap_id id = 0;
  void* cookie = nullptr;
  double plain_value = 0.0;
};

inline constexpr std::size_t kParamRingSize = 256;
inline constexpr std::size_t kNoteEventCapacity = 256;
// Parameter events and note events of one block.
inline constexpr std::size_t kEventPointerCapacity = kParamRingSize + kNoteEventCapacity;

// Parameter changes from the main thread (producer) to the audio thread (consumer).
using ParamRing = SpscRing<ParamChange, kParamRingSize>;

// The input event list handed to process and flush: a view over an array of event pointers.
struct EventList {
  const clap::clap_event_header* const* items = nullptr;
  std::uint32_t count = 0;
};

// Everything the audio thread touches while live. Built by live_prepare on the main thread; the
// vectors never change size between live_prepare and live_stop.
struct LiveBuffers {
  bool activated = false;
  double sample_rate = 0.0;
  bool processing_started = false;
  std::vector<clap::clap_audio_buffer> inputs;
  std::vector<clap::clap_audio_buffer> outputs;
  LiveChannels channels;  // what the buffers' data32 point at
  std::uint32_t input_channels = 0;  // of input port 0; 0 without input ports
  std::uint32_t output_channels = 0;  // of output port 0
  std::int64_t steady_time = 0;

  // One block's input events, fixed capacity so the audio thread never allocates.
  std::array<clap::clap_event_param_value, kParamRingSize> param_events{};
  std::array<clap::clap_event_note, kNoteEventCapacity> note_events{};
  std::array<clap::clap_event_midi, kNoteEventCapacity> midi_events{};
  std::array<const clap::clap_event_header*, kEventPointerCapacity> event_pointers{};
  std::uint32_t event_count = 0;
};

}  // namespace clap_detail

struct ClapAdapter::Impl {
  Impl();
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // ---- module (main thread) -------------------------------------------------------------------
  SharedModule module;  // entered (clap_entry.init) once for all adapters of the same file
  const clap::clap_plugin_entry* entry = nullptr;
  const clap::clap_plugin_factory* factory = nullptr;
  clap_detail::Instance plugin;
  const clap::clap_plugin_descriptor* selected = nullptr;
  std::vector<BundlePluginRef> plugins;

  // ---- notes ----------------------------------------------------------------------------------
  bool has_note_input = false;
  std::uint32_t note_dialects = 0;  // of input note port 0

  // ---- threads --------------------------------------------------------------------------------
  pthread_t main_thread;
  std::atomic<pthread_t> audio_thread{};
  std::atomic<bool> in_audio_call{false};

  // ---- host requests (set from any thread, consumed on the main thread) -------------------------
  std::atomic<bool> callback_requested{false};
  std::atomic<bool> flush_requested{false};
  std::atomic<bool> restart_requested{false};

  // ---- parameter changes ----------------------------------------------------------------------
  clap_detail::ParamRing param_ring;

  // ---- log lines the plug-in wrote on the audio thread, printed by the main tick ----------------
  clap_detail::RtLogQueue audio_log;

  // ---- timers and file descriptors on the GLib main loop ---------------------------------------
  clap_detail::MainLoopSources loop_sources;

  // ---- live processing ------------------------------------------------------------------------
  clap_detail::LiveBuffers live;

  // ---- editor (main thread; both set while an editor is attached, clap_editor.cpp) --------------
  const clap::clap_plugin_gui* editor_gui = nullptr;
  gui::LiveWindow* window = nullptr;

  // ---- the record the plug-in holds; host_data points back here ---------------------------------
  clap::clap_host host{};

  // Module steps (clap_module.cpp). Each returns nothing on success.
  std::optional<Error> openModule(const std::string& path);
  std::optional<Error> enumerateDescriptors(std::uint32_t& count);
  std::optional<Error> instantiateSelected(const clap::clap_plugin_descriptor* descriptor);
  void unload();

  // The instance's extension table for an id, or null (also with no instance).
  template <class Table>
  const Table* extension(const char* id) const {
    if (!plugin || !plugin->get_extension) return nullptr;
    return static_cast<const Table*>(plugin->get_extension(plugin.get(), id));
  }

  // Thread roles as the plug-in is told them (clap_host_callbacks.cpp).
  bool isAudioThread() const;
  bool isMainThread() const;

  // Stops and deactivates the instance if it is activated (clap_live_main.cpp).
  void stopLive();
};

// The Impl behind a host record handed to the plug-in.
inline ClapAdapter::Impl* impl_of(const clap::clap_host* host) {
  return host ? static_cast<ClapAdapter::Impl*>(host->host_data) : nullptr;
}

// The host record's callbacks (clap_host_callbacks.cpp).
void fill_host_record(ClapAdapter::Impl& impl);

// Serves the requests the plug-in raised: on_main_thread, parameter flush, queued log lines.
// Main thread.
void clap_live_tick(ClapAdapter::Impl& impl);

// The event lists both process and flush use (clap_events.cpp).
clap::clap_input_events make_input_events(const clap_detail::EventList& list);
const clap::clap_output_events* discarding_output_events();
// Real-time: the header of a core event of `type`, `size` bytes long, at sample 0 of the block.
constexpr clap::clap_event_header event_header(std::uint32_t size, std::uint16_t type) {
  return clap::clap_event_header{size, 0, clap::core_event_space_id, type, 0};
}
// Real-time: the parameter-value event of one change, at sample 0 of the block.
clap::clap_event_param_value param_value_event(const clap_detail::ParamChange& change);

// The parameter whose id matches, walking by index; nothing when absent (clap_params.cpp).
std::optional<clap::clap_param_info> clap_param(const clap::clap_plugin* plugin,
                                                const clap::clap_plugin_params* params, clap::clap_id id);

// Unsigned decimal of the leading digits, low 32 bits; 0 when the text starts with no digit.
clap::clap_id parse_param_id(const std::string& text);

}  // namespace mosk
