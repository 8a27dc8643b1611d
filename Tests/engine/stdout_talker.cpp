// A test plug-in that prints to standard output while it loads, activates and processes, with text
// shaped like the engine's own events. Passes audio through.
#include <cstdio>

#include "simple_effects.h"

namespace {

using namespace testclap;

class StdoutTalker final : public PassThrough {
 public:
  using PassThrough::PassThrough;

  bool init() override {
    std::printf("{\"event\":\"slot-added\",\"slot\":666,\"name\":\"from init\"}\n");
    std::fflush(stdout);
    return true;
  }
  bool activate(double, std::uint32_t, std::uint32_t) override {
    std::puts("{\"event\":\"prepared\",\"failures\":[],\"generation\":666}");
    std::fflush(stdout);
    return true;
  }
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.stdout-talker", "Stdout Talker", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<StdoutTalker>});
