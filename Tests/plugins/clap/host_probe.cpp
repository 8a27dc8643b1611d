// Records the host callbacks it receives and on which thread, and the events and buffers of each
// block, in one ProbeRecord the test reads through velt_probe_record(). Plug-ins of the bundle:
//   velt.test.probe           stereo in and out, a note port taking CLAP notes, one parameter (id 7)
//   velt.test.probe.midi      the same with a note port taking MIDI only
//   velt.test.probe.no-input  no input port and no note port, stereo out
#include "probe_records.h"
#include "simple_effects.h"

namespace {

using namespace testclap;

ProbeRecord g_record;
int g_cookie_target = 0;

class Probe : public PassThrough {
 public:
  Probe(const clap_host* host, const clap_plugin_descriptor* d, std::uint32_t dialects, bool has_input)
      : PassThrough(host, d), dialects_(dialects) {
    if (!has_input) input_ports = {};
    g_record.host = host;
  }

  bool init() override {
    g_record.init_saw_main_thread = isMainThread();
    return true;
  }

  clap_process_status process(const clap_process& process) override {
    ++g_record.process_calls;
    g_record.process_saw_audio_thread = isAudioThread();
    g_record.process_saw_main_thread = isMainThread();
    g_record.audio_inputs_count = process.audio_inputs_count;
    g_record.audio_inputs_null = process.audio_inputs == nullptr;
    g_record.audio_outputs_count = process.audio_outputs_count;
    g_record.steady_time = process.steady_time;
    g_record.frames = process.frames_count;
    g_record.transport_null = process.transport == nullptr;
    g_record.event_count = recordEvents(process.in_events, g_record.events);
    if (g_record.request_callback_in_process) host_->request_callback(host_);
    if (g_record.request_flush_in_process) {
      if (auto* params = hostExtension<clap_host_params>(ext_params)) params->request_flush(host_);
    }
    if (g_record.log_in_process) {
      if (auto* log = hostExtension<clap_host_log>(ext_log)) log->log(host_, log_warning, "from the audio thread");
    }
    pass_through(process);
    return g_record.process_status;
  }

  void stopProcessing() override {
    ++g_record.stop_processing_calls;
    g_record.stop_saw_audio_thread = isAudioThread();
    g_record.stop_saw_main_thread = isMainThread();
  }

  void onMainThread() override {
    ++g_record.on_main_thread_calls;
    g_record.on_main_thread_saw_main_thread = isMainThread();
  }

  void flush(const clap_input_events* in) {
    ++g_record.flush_calls;
    g_record.flush_event_count = recordEvents(in, g_record.events);
    g_record.flush_saw_main_thread = isMainThread();
  }

  const void* extension(const char* id) override;

  std::uint32_t dialects_;

 private:
  bool isMainThread() const {
    auto* check = hostExtension<clap_host_thread_check>(ext_thread_check);
    return check && check->is_main_thread(host_);
  }
  bool isAudioThread() const {
    auto* check = hostExtension<clap_host_thread_check>(ext_thread_check);
    return check && check->is_audio_thread(host_);
  }

  static std::uint32_t recordEvents(const clap_input_events* in, ProbeEvent* out) {
    if (!in) return 0;
    const std::uint32_t count = in->size(in);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count && kept < 600; ++i) {
      const clap_event_header* header = in->get(in, i);
      if (!header) continue;
      ProbeEvent& e = out[kept++];
      e = ProbeEvent{};
      e.size = header->size;
      e.time = header->time;
      e.space_id = header->space_id;
      e.type = header->type;
      e.flags = header->flags;
      if (header->type == event_note_on || header->type == event_note_off) {
        const auto* note = reinterpret_cast<const clap_event_note*>(header);
        e.note_id = note->note_id;
        e.port_index = note->port_index;
        e.channel = note->channel;
        e.key = note->key;
        e.velocity = note->velocity;
      } else if (header->type == event_param_value) {
        const auto* param = reinterpret_cast<const clap_event_param_value*>(header);
        e.param_id = param->param_id;
        e.cookie = param->cookie;
        e.value = param->value;
        e.note_id = param->note_id;
        e.port_index = param->port_index;
        e.channel = param->channel;
        e.key = param->key;
      } else if (header->type == event_midi) {
        const auto* midi = reinterpret_cast<const clap_event_midi*>(header);
        e.port_index = static_cast<std::int16_t>(midi->port_index);
        for (int b = 0; b < 3; ++b) e.midi[b] = midi->data[b];
      }
    }
    return kept;
  }
};

Probe* probe_of(const clap_plugin* p) { return static_cast<Probe*>(Plugin::self(p)); }

constexpr clap_plugin_note_ports kNotePorts = {
    [](const clap_plugin* p, bool is_input) -> std::uint32_t { return is_input && probe_of(p)->dialects_ ? 1 : 0; },
    [](const clap_plugin* p, std::uint32_t index, bool is_input, clap_note_port_info* info) {
      if (!is_input || index != 0 || !probe_of(p)->dialects_) return false;
      *info = clap_note_port_info{};
      info->supported_dialects = probe_of(p)->dialects_;
      info->preferred_dialect = probe_of(p)->dialects_ & note_dialect_clap ? note_dialect_clap : note_dialect_midi;
      copy_text(info->name, sizeof info->name, "notes");
      return true;
    },
};

constexpr clap_plugin_params kParams = {
    [](const clap_plugin*) -> std::uint32_t { return 1; },
    [](const clap_plugin*, std::uint32_t index, clap_param_info* info) {
      if (index != 0) return false;
      *info = clap_param_info{};
      info->id = kProbeParamId;
      info->flags = param_is_automatable;
      info->cookie = &g_cookie_target;
      copy_text(info->name, sizeof info->name, "Probe");
      info->min_value = -10.0;
      info->max_value = 10.0;
      return true;
    },
    [](const clap_plugin*, clap_id id, double* value) {
      *value = 0.0;
      return id == kProbeParamId;
    },
    nullptr,
    nullptr,
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events*) { probe_of(p)->flush(in); },
};

constexpr clap_plugin_timer_support kTimerSupport = {[](const clap_plugin*, clap_id timer_id) {
  ++g_record.timer_calls;
  g_record.last_timer_id = timer_id;
}};

constexpr clap_plugin_posix_fd_support kFdSupport = {[](const clap_plugin*, int fd, clap_posix_fd_flags flags) {
  ++g_record.fd_calls;
  g_record.last_fd = fd;
  g_record.last_fd_flags = flags;
}};

const void* Probe::extension(const char* id) {
  if (std::strcmp(id, ext_timer_support) == 0) return &kTimerSupport;
  if (std::strcmp(id, ext_posix_fd_support) == 0) return &kFdSupport;
  if (std::strcmp(id, ext_note_ports) == 0) return &kNotePorts;
  if (std::strcmp(id, ext_params) == 0) return &kParams;
  return PassThrough::extension(id);
}

template <std::uint32_t Dialects, bool HasInput>
Plugin* make_probe(const clap_host* host, const clap_plugin_descriptor* d) {
  return new Probe(host, d, Dialects, HasInput);
}

constexpr const char* kFeatures[] = {"audio-effect", "analyzer", nullptr};
constexpr clap_plugin_descriptor kProbe = descriptor("velt.test.probe", "Probe", kFeatures);
constexpr clap_plugin_descriptor kMidi = descriptor("velt.test.probe.midi", "Probe MIDI", kFeatures);
constexpr clap_plugin_descriptor kNoInput = descriptor("velt.test.probe.no-input", "Probe No Input", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kProbe, make_probe<note_dialect_clap, true>}, {&kMidi, make_probe<note_dialect_midi, true>},
                     {&kNoInput, make_probe<0, false>});

VELT_CLAP_EXPORT testclap::ProbeRecord* velt_probe_record() { return &g_record; }
VELT_CLAP_EXPORT void* velt_probe_cookie() { return &g_cookie_target; }
