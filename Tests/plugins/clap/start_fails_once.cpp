// The first start_processing of each instance fails; later ones succeed. Passes audio through.
// velt_start_attempts() tells how often start_processing and process were called.
#include <atomic>

#include "simple_effects.h"

namespace {

using namespace testclap;

std::atomic<int> g_start_attempts{0};
std::atomic<int> g_process_calls{0};

class StartFailsOnce final : public PassThrough {
 public:
  using PassThrough::PassThrough;
  bool startProcessing() override {
    g_start_attempts.fetch_add(1);
    return attempts_++ > 0;
  }
  clap_process_status process(const clap_process& process) override {
    g_process_calls.fetch_add(1);
    return PassThrough::process(process);
  }

 private:
  int attempts_ = 0;
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.start-fails-once", "Start Fails Once", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<StartFailsOnce>});

VELT_CLAP_EXPORT int velt_start_attempts() { return g_start_attempts.load(); }
VELT_CLAP_EXPORT int velt_process_calls() { return g_process_calls.load(); }
