// Reports a latency of 512 frames; its first process call raises it to 1024 and asks the host for a
// restart, as a plug-in does when its latency changes. Passes audio through.
#include <atomic>

#include "simple_effects.h"

namespace {

using namespace testclap;

class LatencyReporter final : public PassThrough {
 public:
  using PassThrough::PassThrough;

  clap_process_status process(const clap_process& process) override {
    if (latency_.load() == 512) {
      latency_.store(1024);
      host_->request_restart(host_);
    }
    return PassThrough::process(process);
  }

  const void* extension(const char* id) override;

  std::atomic<std::uint32_t> latency_{512};
};

constexpr clap_plugin_latency kLatency = {
    [](const clap_plugin* p) { return static_cast<LatencyReporter*>(Plugin::self(p))->latency_.load(); }};

const void* LatencyReporter::extension(const char* id) {
  if (std::strcmp(id, ext_latency) == 0) return &kLatency;
  return PassThrough::extension(id);
}

constexpr const char* kFeatures[] = {"audio-effect", "delay", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.latency", "Latency Reporter", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<LatencyReporter>});
