// A feedback echo: every 250 ms the output comes back at 0.6 of its level (about -4.4 dB), so a hit
// rings on for seconds in echoes with silence between them. It declares a tail of 5 s through the
// tail extension: long enough for a full-scale hit's echoes to fall below -90 dBFS.
#include <vector>

#include "test_plugin.h"

namespace {

using namespace testclap;

constexpr double kDelaySeconds = 0.25;
constexpr float kFeedback = 0.6f;
constexpr double kTailSeconds = 5.0;

class Echo final : public Plugin {
 public:
  using Plugin::Plugin;

  bool activate(double rate, std::uint32_t, std::uint32_t) override {
    rate_ = rate;
    for (auto& line : lines_) line.assign(static_cast<std::size_t>(kDelaySeconds * rate), 0.0f);
    at_ = 0;
    return true;
  }

  clap_process_status process(const clap_process& process) override {
    for (std::uint32_t i = 0; i < process.frames_count; ++i) {
      for (std::uint32_t c = 0; c < 2; ++c) {
        const float out = process.audio_inputs[0].data32[c][i] + kFeedback * lines_[c][at_];
        lines_[c][at_] = out;
        process.audio_outputs[0].data32[c][i] = out;
      }
      at_ = (at_ + 1) % lines_[0].size();
    }
    return process_continue;
  }

  const void* extension(const char* id) override;

  double rate_ = 48000;
  std::vector<float> lines_[2];
  std::size_t at_ = 0;
};

constexpr clap_plugin_tail kTail = {
    [](const clap_plugin* p) { return static_cast<std::uint32_t>(kTailSeconds * static_cast<Echo*>(Plugin::self(p))->rate_); },
};

const void* Echo::extension(const char* id) {
  if (std::strcmp(id, ext_tail) == 0) return &kTail;
  return Plugin::extension(id);
}

constexpr const char* kFeatures[] = {"audio-effect", "delay", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.echo", "Echo", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<Echo>});
