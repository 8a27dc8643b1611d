#include "jack_client.h"

#include <algorithm>

namespace velt::app {
namespace {

constexpr const char* kClientName = "Velt";

std::string status_text(jack_status_t status) {
  if (status & JackServerFailed) return "no JACK server is running";
  if (status & JackNameNotUnique) return "another JACK client is already called \"Velt\"";
  if (status & JackVersionError) return "the JACK server speaks another protocol version";
  return "the JACK server refused the client (status " + std::to_string(static_cast<int>(status)) + ")";
}

}  // namespace

std::expected<std::unique_ptr<JackClient>, std::string> JackClient::open(AudioPeriod& period,
                                                                         const std::vector<std::uint32_t>& sources,
                                                                         const std::vector<std::string>& source_names) {
  std::unique_ptr<JackClient> self(new JackClient(period));
  jack_status_t status{};
  self->client_ = jack_client_open(kClientName, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
  if (!self->client_) return std::unexpected(status_text(status));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    for (int c = 0; c < 2; ++c) {
      const std::string port = source_names[i] + (c == 0 ? " L" : " R");
      self->inputs_[sources[i]][c] = jack_port_register(self->client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
      if (!self->inputs_[sources[i]][c]) return std::unexpected("cannot register the JACK port \"" + port + "\"");
    }
  }
  for (int c = 0; c < 2; ++c) {
    const char* port = c == 0 ? "Output L" : "Output R";
    self->outputs_[c] = jack_port_register(self->client_, port, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!self->outputs_[c]) return std::unexpected(std::string("cannot register the JACK port \"") + port + "\"");
  }
  jack_set_process_callback(self->client_, on_process, self.get());
  jack_set_buffer_size_callback(self->client_, on_buffer_size, self.get());
  jack_on_info_shutdown(self->client_, on_shutdown, self.get());
  jack_set_port_registration_callback(self->client_, on_port_registration, self.get());
  jack_set_client_registration_callback(self->client_, on_client_registration, self.get());
  jack_set_latency_callback(self->client_, on_latency, self.get());
  if (jack_activate(self->client_) != 0) return std::unexpected(std::string("the JACK server would not run the client"));
  self->active_ = true;
  return self;
}

JackClient::~JackClient() {
  if (!client_) return;
  if (!server_gone()) deactivate();
  jack_client_close(client_);
}

void JackClient::deactivate() {
  if (active_ && !server_gone()) jack_deactivate(client_);
  active_ = false;
}

std::string JackClient::name() const { return jack_get_client_name(client_); }
std::uint32_t JackClient::rate() const { return jack_get_sample_rate(client_); }
std::uint32_t JackClient::buffer_size() const { return jack_get_buffer_size(client_); }

std::array<std::string, 2> JackClient::input_ports(std::uint32_t source) const {
  return {jack_port_name(inputs_[source][0]), jack_port_name(inputs_[source][1])};
}

std::array<std::string, 2> JackClient::output_ports() const {
  return {jack_port_name(outputs_[0]), jack_port_name(outputs_[1])};
}

void JackClient::set_latency(std::uint32_t frames) {
  if (latency_frames_.exchange(frames) != frames && active_ && !server_gone()) jack_recompute_total_latencies(client_);
}

// Real-time: the buffers of this period, through the engine or dry.
int JackClient::on_process(jack_nframes_t frames, void* arg) {
  auto& self = *static_cast<JackClient*>(arg);
  PeriodBuffers buffers;
  buffers.frames = frames;
  for (std::uint32_t s = 0; s < block::kSources; ++s) {
    if (!self.inputs_[s][0]) continue;
    for (int c = 0; c < 2; ++c)
      buffers.inputs[s][c] = static_cast<const float*>(jack_port_get_buffer(self.inputs_[s][c], frames));
  }
  for (int c = 0; c < 2; ++c) buffers.outputs[c] = static_cast<float*>(jack_port_get_buffer(self.outputs_[c], frames));
  self.period_.run_RT(buffers);
  return 0;
}

int JackClient::on_buffer_size(jack_nframes_t, void* arg) {
  static_cast<JackClient*>(arg)->buffer_size_changed_.store(true, std::memory_order_release);
  return 0;
}

void JackClient::on_shutdown(jack_status_t, const char*, void* arg) {
  static_cast<JackClient*>(arg)->server_gone_.store(true, std::memory_order_release);
}

void JackClient::on_port_registration(jack_port_id_t, int, void* arg) {
  static_cast<JackClient*>(arg)->graph_changed_.store(true, std::memory_order_release);
}

void JackClient::on_client_registration(const char*, int, void* arg) {
  static_cast<JackClient*>(arg)->graph_changed_.store(true, std::memory_order_release);
}

// Velt's outputs are late by the chain's latency against its inputs, in both directions.
void JackClient::on_latency(jack_latency_callback_mode_t mode, void* arg) {
  auto& self = *static_cast<JackClient*>(arg);
  const std::uint32_t added = self.latency_frames_.load(std::memory_order_relaxed);
  const bool capture = mode == JackCaptureLatency;
  jack_latency_range_t range{~0u, 0};
  auto widen = [&](jack_port_t* port) {
    jack_latency_range_t r{};
    jack_port_get_latency_range(port, mode, &r);
    range.min = std::min(range.min, r.min);
    range.max = std::max(range.max, r.max);
  };
  if (capture) {
    for (const auto& source : self.inputs_)
      for (jack_port_t* port : source)
        if (port) widen(port);
  } else {
    for (jack_port_t* port : self.outputs_) widen(port);
  }
  if (range.min > range.max) range = {0, 0};
  range.min += added;
  range.max += added;
  if (capture) {
    for (jack_port_t* port : self.outputs_) jack_port_set_latency_range(port, mode, &range);
  } else {
    for (const auto& source : self.inputs_)
      for (jack_port_t* port : source)
        if (port) jack_port_set_latency_range(port, mode, &range);
  }
}

}  // namespace velt::app
