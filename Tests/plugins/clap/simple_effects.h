// Small processing helpers for the test plug-ins.
#pragma once

#include "test_plugin.h"

namespace testclap {

// Copies input port 0 to output port 0 channel by channel; a missing input channel repeats the last one
// (a mono input fills both outputs); no input at all writes silence.
inline void pass_through(const clap_process& process) {
  const clap_audio_buffer& out = process.audio_outputs[0];
  const std::uint32_t in_channels = process.audio_inputs_count ? process.audio_inputs[0].channel_count : 0;
  for (std::uint32_t c = 0; c < out.channel_count; ++c) {
    float* dst = out.data32[c];
    if (in_channels == 0) {
      for (std::uint32_t i = 0; i < process.frames_count; ++i) dst[i] = 0.0f;
      continue;
    }
    const float* src = process.audio_inputs[0].data32[c < in_channels ? c : in_channels - 1];
    for (std::uint32_t i = 0; i < process.frames_count; ++i) dst[i] = src[i];
  }
}

// A plug-in that passes its input through unchanged.
class PassThrough : public Plugin {
 public:
  using Plugin::Plugin;
  clap_process_status process(const clap_process& process) override {
    pass_through(process);
    return process_continue;
  }
};

}  // namespace testclap
