// Delays its audio by exactly the latency it reports, as a look-ahead plug-in does: 240 frames until
// its first process call, which raises the delay to 720 frames and asks the host for a restart, as a
// plug-in does when its latency changes. Built with SWITCH_AFTER_FRAMES=N it switches at the start of
// the first process call after N processed frames instead, and with SWITCH_DOWN from 720 to 240.
// Built with ANNOUNCE_ON_MAIN_THREAD it asks for a main-thread callback from process and the restart
// only from on_main_thread, as plug-ins do that follow the rule that the restart is a main-thread call.
#include <array>
#include <atomic>

#include "simple_effects.h"

namespace {

using namespace testclap;

#ifdef SWITCH_DOWN
constexpr std::uint32_t kFirstLatency = 720;
constexpr std::uint32_t kLaterLatency = 240;
#else
constexpr std::uint32_t kFirstLatency = 240;
constexpr std::uint32_t kLaterLatency = 720;
#endif
#ifdef SWITCH_AFTER_FRAMES
constexpr std::uint64_t kSwitchAfter = SWITCH_AFTER_FRAMES;
#else
constexpr std::uint64_t kSwitchAfter = 0;
#endif

class LatencySwitch final : public Plugin {
 public:
  using Plugin::Plugin;

  clap_process_status process(const clap_process& process) override {
    if (latency_.load() == kFirstLatency && (kSwitchAfter == 0 || processed_ >= kSwitchAfter)) {
      latency_.store(kLaterLatency);
#ifdef ANNOUNCE_ON_MAIN_THREAD
      announce_.store(true);
      host_->request_callback(host_);
#else
      host_->request_restart(host_);
#endif
    }
    processed_ += process.frames_count;
    const std::uint32_t delay = latency_.load();
    const clap_audio_buffer& in = process.audio_inputs[0];
    const clap_audio_buffer& out = process.audio_outputs[0];
    for (std::uint32_t c = 0; c < 2; ++c) {
      auto& line = lines_[c];
      for (std::uint32_t i = 0; i < process.frames_count; ++i) {
        line[(at_ + i) % kLine] = in.data32[c][i];
        out.data32[c][i] = line[(at_ + i + kLine - delay) % kLine];
      }
    }
    at_ = (at_ + process.frames_count) % kLine;
    return process_continue;
  }

  void onMainThread() override {
    if (announce_.exchange(false)) host_->request_restart(host_);
  }

  const void* extension(const char* id) override;

  std::atomic<std::uint32_t> latency_{kFirstLatency};

 private:
  std::atomic<bool> announce_{false};
  static constexpr std::uint32_t kLine = 8192;
  std::array<std::array<float, kLine>, 2> lines_{};
  std::uint32_t at_ = 0;
  std::uint64_t processed_ = 0;
};

constexpr clap_plugin_latency kLatency = {
    [](const clap_plugin* p) { return static_cast<LatencySwitch*>(Plugin::self(p))->latency_.load(); }};

const void* LatencySwitch::extension(const char* id) {
  if (std::strcmp(id, ext_latency) == 0) return &kLatency;
  return Plugin::extension(id);
}

constexpr const char* kFeatures[] = {"audio-effect", "delay", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.latency-switch", "Latency Switch", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<LatencySwitch>});
