// One mono input port, one stereo output port: the input is copied to both outputs.
#include "simple_effects.h"

namespace {

using namespace testclap;

class MonoToStereo final : public PassThrough {
 public:
  MonoToStereo(const clap_host* host, const clap_plugin_descriptor* d) : PassThrough(host, d) { input_ports = {1}; }
};

constexpr const char* kFeatures[] = {"audio-effect", "utility", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.mono-to-stereo", "Mono To Stereo", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<MonoToStereo>});
