// The main-thread side of live processing: activation, stop, latency, and the producer side of the
// parameter ring.
#include <climits>
#include <cmath>
#include <limits>

#include "clap/clap_impl.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

Error render_failed(std::string message) { return make_error(ExitCode::RENDER_FAILED, std::move(message)); }

// Channel counts of every port on one side; a port whose information is not returned counts 0.
std::vector<std::uint32_t> port_channels(const clap::clap_plugin_audio_ports& ports, const clap::clap_plugin* plugin,
                                         bool is_input) {
  const std::uint32_t count = ports.count ? ports.count(plugin, is_input) : 0;
  std::vector<std::uint32_t> channels(count, 0);
  for (std::uint32_t index = 0; index < count; ++index) {
    clap::clap_audio_port_info info{};
    if (ports.get && ports.get(plugin, index, is_input, &info)) channels[index] = info.channel_count;
  }
  return channels;
}

// An inactive plug-in takes parameter changes through flush, on the main thread: the change goes there
// at once, after those still queued from a session that stopped before processing them, so the
// plug-in's values, its state and its listing show it without waiting for audio. No audio thread
// touches an inactive adapter, so the main thread may drain the queue here.
void flush_now(ClapAdapter::Impl& impl, const clap::clap_plugin_params& params, const clap_detail::ParamChange& change) {
  std::vector<clap::clap_event_param_value> events;
  clap_detail::ParamChange queued;
  while (impl.param_ring.pop(queued)) events.push_back(param_value_event(queued));
  events.push_back(param_value_event(change));
  std::vector<const clap::clap_event_header*> pointers;
  for (const auto& event : events) pointers.push_back(&event.header);
  const clap_detail::EventList list{pointers.data(), static_cast<std::uint32_t>(pointers.size())};
  const clap::clap_input_events in = make_input_events(list);
  params.flush(impl.plugin.get(), &in, discarding_output_events());
}

}  // namespace

LiveStartResult ClapAdapter::live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) {
  thread_role::expect_main();
  LiveStartResult result;
  Impl& impl = *impl_;
  if (!impl.plugin) {
    result.error = render_failed("No plugin instance is loaded.");
    return result;
  }
  auto* ports = impl.extension<clap::clap_plugin_audio_ports>(clap::ext_audio_ports);
  if (!ports) {
    result.error = render_failed("Plugin has no audio ports; nothing to process live.");
    return result;
  }
  // A second prepare without a stop in between would activate an active plug-in.
  impl.stopLive();
  const clap::clap_plugin* plugin = impl.plugin.get();
  const std::vector<std::uint32_t> input_channels = port_channels(*ports, plugin, true);
  const std::vector<std::uint32_t> output_channels = port_channels(*ports, plugin, false);
  if (output_channels.empty()) {
    result.error = render_failed("Plugin exposes no output audio port.");
    return result;
  }
  if (!plugin->activate || !plugin->activate(plugin, static_cast<double>(sample_rate), 1, max_block)) {
    result.error = render_failed("plugin.activate() failed for the live session.");
    return result;
  }

  clap_detail::LiveBuffers& live = impl.live;
  live.activated = true;
  live.sample_rate = static_cast<double>(sample_rate);
  live.processing_started = false;

  live.channels.build(input_channels, output_channels, max_block);
  auto port_buffers = [](const std::vector<std::uint32_t>& channels, std::vector<std::vector<float*>>& tables,
                         std::vector<clap::clap_audio_buffer>& buffers) {
    buffers.assign(channels.size(), clap::clap_audio_buffer{});
    for (std::size_t port = 0; port < channels.size(); ++port) {
      buffers[port] = clap::clap_audio_buffer{tables[port].data(), nullptr, channels[port], 0, 0};
    }
  };
  port_buffers(input_channels, live.channels.inputs, live.inputs);
  port_buffers(output_channels, live.channels.outputs, live.outputs);

  live.event_count = 0;
  live.steady_time = 0;
  live.input_channels = input_channels.empty() ? 0 : input_channels[0];
  live.output_channels = output_channels[0];

  result.ok = true;
  result.input_channels = live.input_channels;
  result.output_channels = live.output_channels;
  return result;
}

void ClapAdapter::Impl::stopLive() {
  if (!plugin || !live.activated) return;
  if (live.processing_started) {
    // stop_processing is an audio-thread call: the main thread takes that role for its duration.
    audio_thread.store(pthread_self(), std::memory_order_relaxed);
    in_audio_call.store(true, std::memory_order_release);
    if (plugin->stop_processing) plugin->stop_processing(plugin.get());
    live.processing_started = false;
    in_audio_call.store(false, std::memory_order_release);
  }
  if (plugin->deactivate) plugin->deactivate(plugin.get());
  live.activated = false;
}

void ClapAdapter::live_stop() {
  thread_role::expect_main();
  impl_->stopLive();
}

double ClapAdapter::live_latency() const {
  thread_role::expect_main();
  const Impl& impl = *impl_;
  if (!impl.live.activated || !(impl.live.sample_rate > 0.0)) return 0.0;
  auto* latency = impl.extension<clap::clap_plugin_latency>(clap::ext_latency);
  if (!latency || !latency->get) return 0.0;
  return static_cast<double>(latency->get(impl.plugin.get())) / impl.live.sample_rate;
}

double ClapAdapter::live_tail() const {
  thread_role::expect_main();
  const Impl& impl = *impl_;
  if (!impl.live.activated || !(impl.live.sample_rate > 0.0)) return 0.0;
  auto* tail = impl.extension<clap::clap_plugin_tail>(clap::ext_tail);
  if (!tail || !tail->get) return 0.0;
  const std::uint32_t samples = tail->get(impl.plugin.get());
  if (samples >= static_cast<std::uint32_t>(INT32_MAX)) return std::numeric_limits<double>::infinity();
  return static_cast<double>(samples) / impl.live.sample_rate;
}

bool ClapAdapter::live_latency_changed() {
  thread_role::expect_main();
  return impl_->restart_requested.exchange(false, std::memory_order_acq_rel);
}

std::optional<Error> ClapAdapter::live_set_parameter(const std::string& id, double normalized) {
  thread_role::expect_main();
  Impl& impl = *impl_;
  auto* params = impl.extension<clap::clap_plugin_params>(clap::ext_params);
  if (!params) return make_error(ExitCode::PLUGIN_STATE_FAILED, "No CLAP parameters.");
  const auto info = clap_param(impl.plugin.get(), params, parse_param_id(id));
  if (!info) return make_error(ExitCode::PLUGIN_STATE_FAILED, "Unknown parameter.");

  const double plain = std::fma(normalized, info->max_value - info->min_value, info->min_value);
  const clap_detail::ParamChange change{info->id, info->cookie, plain};
  if (!impl.live.activated && params->flush) {
    flush_now(impl, *params, change);
    return std::nullopt;
  }
  // A full ring drops the change; the call still succeeds.
  impl.param_ring.push(change);
  return std::nullopt;
}

}  // namespace mosk
