// A stereo main input, a stereo side-chain input (port 1) and a stereo output. Passes the main input
// through and records what it saw of the side-chain port in velt_sidechain_seen().
#include "probe_records.h"
#include "simple_effects.h"

namespace {

using namespace testclap;

SidechainSeen g_seen;

class Sidechain final : public PassThrough {
 public:
  Sidechain(const clap_host* host, const clap_plugin_descriptor* d) : PassThrough(host, d) { input_ports = {2, 2}; }

  clap_process_status process(const clap_process& process) override {
    ++g_seen.process_calls;
    g_seen.input_ports = process.audio_inputs_count;
    if (process.audio_inputs_count > 1) {
      const clap_audio_buffer& side = process.audio_inputs[1];
      g_seen.sidechain_channels = side.channel_count;
      g_seen.sidechain_tables_set = side.data32 && side.data32[0] && side.data32[1];
      bool silent = g_seen.sidechain_tables_set;
      for (std::uint32_t c = 0; silent && c < side.channel_count; ++c) {
        for (std::uint32_t i = 0; i < process.frames_count; ++i) silent = silent && side.data32[c][i] == 0.0f;
      }
      g_seen.sidechain_silent = silent;
    }
    return PassThrough::process(process);
  }
};

constexpr const char* kFeatures[] = {"audio-effect", "compressor", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.sidechain", "Sidechain", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<Sidechain>});

VELT_CLAP_EXPORT const SidechainSeen* velt_sidechain_seen() { return &g_seen; }
