// The audio-thread side of live processing. Real-time: everything here runs on the engine's audio
// thread and allocates nothing, takes no lock and makes no system call; all storage exists from
// live_prepare or construction.
#include "adapter_support/note_message.h"
#include "clap/clap_impl.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

using clap_detail::LiveBuffers;

// Real-time: clears the in-audio-call flag on every exit path.
struct AudioCallScope {
  explicit AudioCallScope(ClapAdapter::Impl& impl) : impl_(impl) {
    impl_.audio_thread.store(pthread_self(), std::memory_order_relaxed);
    impl_.in_audio_call.store(true, std::memory_order_release);
  }
  ~AudioCallScope() { impl_.in_audio_call.store(false, std::memory_order_release); }
  AudioCallScope(const AudioCallScope&) = delete;
  AudioCallScope& operator=(const AudioCallScope&) = delete;

 private:
  ClapAdapter::Impl& impl_;
};

// Real-time: moves up to 256 pending parameter changes into this block's events.
void drainParamRing_RT(clap_detail::ParamRing& ring, LiveBuffers& live) {
  std::size_t taken = 0;
  clap_detail::ParamChange change;
  while (taken < clap_detail::kParamRingSize && ring.pop(change)) {
    clap::clap_event_param_value& event = live.param_events[taken++];
    event = param_value_event(change);
    live.event_pointers[live.event_count++] = &event.header;
  }
}

// Real-time: note input as CLAP note events, or as raw MIDI for a plug-in that takes MIDI only.
void convertNotes_RT(const LiveMidiEvent* events, std::uint32_t event_count, std::uint32_t dialects,
                    LiveBuffers& live) {
  const std::uint32_t count = event_count < clap_detail::kNoteEventCapacity
                                  ? event_count
                                  : static_cast<std::uint32_t>(clap_detail::kNoteEventCapacity);
  const bool midi_only = (dialects & clap::note_dialect_midi) && !(dialects & clap::note_dialect_clap);
  std::size_t notes = 0;
  std::size_t midis = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const LiveMidiEvent& in = events[i];
    if (midi_only) {
      clap::clap_event_midi& event = live.midi_events[midis++];
      event.header = event_header(sizeof(clap::clap_event_midi), clap::event_midi);
      event.port_index = 0;
      event.data[0] = in.status;
      event.data[1] = in.data1;
      event.data[2] = in.data2;
      live.event_pointers[live.event_count++] = &event.header;
      continue;
    }
    NoteMessage note;
    if (!read_note_RT(in, note)) continue;
    clap::clap_event_note& event = live.note_events[notes++];
    event.header = event_header(sizeof(clap::clap_event_note), note.on ? clap::event_note_on : clap::event_note_off);
    event.note_id = -1;
    event.port_index = 0;
    event.channel = note.channel;
    event.key = note.key;
    event.velocity = static_cast<double>(note.velocity) / 127.0;
    live.event_pointers[live.event_count++] = &event.header;
  }
}

}  // namespace

// Real-time: one block of the live session, on the audio thread.
bool ClapAdapter::live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                               const LiveMidiEvent* events, std::uint32_t event_count) {
  thread_role::expect_audio();
  Impl& impl = *impl_;
  LiveBuffers& live = impl.live;
  const clap::clap_plugin* plugin = impl.plugin.get();
  if (!plugin || !live.activated) return false;
  AudioCallScope scope(impl);

  if (!live.processing_started) {
    if (plugin->start_processing && !plugin->start_processing(plugin)) return false;
    live.processing_started = true;
  }

  live.event_count = 0;
  drainParamRing_RT(impl.param_ring, live);
  if (events) convertNotes_RT(events, event_count, impl.note_dialects, live);

  // Port 0 of each side runs in place on the engine's buffers: only pointers are copied.
  live.channels.attach_main_RT(inputs, outputs);

  const clap_detail::EventList list{live.event_pointers.data(), live.event_count};
  const clap::clap_input_events in_events = make_input_events(list);
  clap::clap_process process{};
  process.steady_time = live.steady_time;
  process.frames_count = frames;
  process.transport = nullptr;
  process.audio_inputs = live.inputs.empty() ? nullptr : live.inputs.data();
  process.audio_inputs_count = static_cast<std::uint32_t>(live.inputs.size());
  process.audio_outputs = live.outputs.data();
  process.audio_outputs_count = static_cast<std::uint32_t>(live.outputs.size());
  process.in_events = &in_events;
  process.out_events = discarding_output_events();

  const clap::clap_process_status status = plugin->process ? plugin->process(plugin, &process) : clap::process_error;
  live.steady_time += frames;
  return status != clap::process_error;
}

// Real-time.
void ClapAdapter::live_reset() {
  thread_role::expect_audio();
  Impl& impl = *impl_;
  const clap::clap_plugin* plugin = impl.plugin.get();
  if (!plugin || !impl.live.activated || !plugin->reset) return;
  AudioCallScope scope(impl);
  plugin->reset(plugin);
}

}  // namespace mosk
