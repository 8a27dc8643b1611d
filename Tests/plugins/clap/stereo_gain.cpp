// A stereo gain: one parameter "Gain" (id 0, linear 0 to 2, default 1) applied to both channels.
// Saves and restores the gain as its state. Built with SLOW_MAIN_THREAD, saving its state and reading
// its parameter's value take two seconds each: a host waits on it. Built with SLOW_PROCESS, processing
// takes ten times the length of the audio, as a heavy plug-in's may offline.
#include <chrono>
#include <cmath>
#include <thread>

#include "test_plugin.h"

namespace {

using namespace testclap;

void take_time() {
#ifdef SLOW_MAIN_THREAD
  std::this_thread::sleep_for(std::chrono::seconds(2));
#endif
}

class StereoGain final : public Plugin {
 public:
  using Plugin::Plugin;

  bool activate(double rate, std::uint32_t, std::uint32_t) override {
    rate_ = rate;
    return true;
  }

  clap_process_status process(const clap_process& process) override {
#ifdef SLOW_PROCESS
    std::this_thread::sleep_for(std::chrono::duration<double>(10.0 * process.frames_count / rate_));
#endif
    applyEvents(process.in_events);
    const float gain = static_cast<float>(gain_);
    for (std::uint32_t c = 0; c < 2; ++c) {
      const float* in = process.audio_inputs[0].data32[c];
      float* out = process.audio_outputs[0].data32[c];
      for (std::uint32_t i = 0; i < process.frames_count; ++i) out[i] = in[i] * gain;
    }
    return process_continue;
  }

  const void* extension(const char* id) override;

  static StereoGain* of(const clap_plugin* p) { return static_cast<StereoGain*>(self(p)); }

  void applyEvents(const clap_input_events* events) {
    for_each_param_value(events, [this](clap_id id, double value) {
      if (id == 0) gain_ = value;
    });
  }

  double gain_ = 1.0;
  double rate_ = 48000;
};

constexpr clap_plugin_params kParams = {
    [](const clap_plugin*) -> std::uint32_t { return 1; },
    [](const clap_plugin*, std::uint32_t index, clap_param_info* info) {
      if (index != 0) return false;
      *info = clap_param_info{};
      info->id = 0;
      info->flags = param_is_automatable;
      copy_text(info->name, sizeof info->name, "Gain");
      info->min_value = 0.0;
      info->max_value = 2.0;
      info->default_value = 1.0;
      return true;
    },
    [](const clap_plugin* p, clap_id id, double* value) {
      take_time();
      if (id != 0) return false;
      *value = StereoGain::of(p)->gain_;
      return true;
    },
    nullptr,
    nullptr,
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events*) {
      StereoGain::of(p)->applyEvents(in);
    },
};

constexpr clap_plugin_state kState = {
    [](const clap_plugin* p, const clap_ostream* stream) {
      take_time();
      const double gain = StereoGain::of(p)->gain_;
      return stream->write(stream, &gain, sizeof gain) == static_cast<std::int64_t>(sizeof gain);
    },
    [](const clap_plugin* p, const clap_istream* stream) {
      double gain = 0.0;
      if (stream->read(stream, &gain, sizeof gain) != static_cast<std::int64_t>(sizeof gain)) return false;
      if (!std::isfinite(gain)) return false;
      StereoGain::of(p)->gain_ = gain;
      return true;
    },
};

const void* StereoGain::extension(const char* id) {
  if (std::strcmp(id, ext_params) == 0) return &kParams;
  if (std::strcmp(id, ext_state) == 0) return &kState;
  return Plugin::extension(id);
}

constexpr const char* kFeatures[] = {"audio-effect", "utility", "stereo", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.stereo-gain", "Stereo Gain", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<StereoGain>});
