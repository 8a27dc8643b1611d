// Writes not-a-number into every output sample and reports success. Built with NAN_UNTIL_RESET it
// stops at the first reset and passes its input through from then on, as a plug-in whose filters a
// non-finite value poisoned until something cleared them.
#include <limits>

#include "simple_effects.h"

namespace {

using namespace testclap;

class NanWriter final : public Plugin {
 public:
  using Plugin::Plugin;
  clap_process_status process(const clap_process& process) override {
    if (cleared_) {
      pass_through(process);
      return process_continue;
    }
    const clap_audio_buffer& out = process.audio_outputs[0];
    for (std::uint32_t c = 0; c < out.channel_count; ++c) {
      for (std::uint32_t i = 0; i < process.frames_count; ++i) out.data32[c][i] = std::numeric_limits<float>::quiet_NaN();
    }
    return process_continue;
  }
#ifdef NAN_UNTIL_RESET
  void reset() override { cleared_ = true; }
#endif

 private:
  bool cleared_ = false;
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.nan-writer", "NaN Writer", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<NanWriter>});
